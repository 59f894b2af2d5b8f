#!/usr/bin/env bash
# The vector paths are chosen at run time, so an instruction beyond the
# architecture's baseline may stand only in the kernels that are called after
# the processor reported it. This disassembles the built library and fails
# when any other function holds one: for instance a weak copy of an inline
# function (std::string_view, a helper from a header) that a kernel file,
# compiled with wider flags, emitted and the linker then chose for every
# caller, which would die with an illegal instruction on an older processor.
#
# Kernels are the functions whose names start with velmo::kernels:: (every
# kernel file defines all it holds in that namespace). Outside them:
#   - no AVX, AVX2 or AVX-512 (VEX/EVEX forms, ymm/zmm or mask registers),
#   - no SSE3, SSSE3 or SSE4 instruction, no POPCNT, LZCNT or BMI (TZCNT is
#     allowed: it is encoded as REP BSF, which older processors run as BSF,
#     and GCC emits it only where both give the same answer),
#   - on i386, no SSE register at all (the i386 baseline has no SSE2).
# Usage: check_kernels_only.sh LIBRARY i386|x86_64
set -euo pipefail
lib=$1
arch=${2:-i386}

objdump -d --no-show-raw-insn -C "$lib" | awk -v arch="$arch" '
  BEGIN {
    # Mnemonics of SSE3, SSSE3, SSE4.1/4.2, POPCNT/LZCNT and BMI1/2.
    split("addsubpd addsubps haddpd haddps hsubpd hsubps lddqu movddup movshdup movsldup " \
          "pshufb palignr phaddw phaddd phaddsw phsubw phsubd phsubsw pabsb pabsw pabsd " \
          "psignb psignw psignd pmulhrsw pmaddubsw " \
          "pblendw pblendvb blendpd blendps blendvpd blendvps dppd dpps extractps insertps " \
          "mpsadbw packusdw pcmpeqq pextrb pextrd pextrq pinsrb pinsrd pinsrq pmaxsb pmaxsd " \
          "pmaxud pmaxuw pminsb pminsd pminud pminuw pmuldq pmulld ptest phminposuw " \
          "pmovsxbw pmovsxbd pmovsxbq pmovsxwd pmovsxwq pmovsxdq pmovzxbw pmovzxbd pmovzxbq " \
          "pmovzxwd pmovzxwq pmovzxdq roundpd roundps roundsd roundss movntdqa " \
          "pcmpgtq pcmpestri pcmpestrm pcmpistri pcmpistrm crc32 crc32b crc32w crc32l crc32q " \
          "popcnt lzcnt andn bextr blsi blsmsk blsr bzhi mulx pdep pext rorx sarx shlx shrx",
          list, " ")
    for (i in list) wide[list[i]] = 1
    bad = 0
  }
  /^[0-9a-f]+ <.*>:$/ {
    name = $0
    sub(/^[0-9a-f]+ </, "", name)
    sub(/>:$/, "", name)
    kernel = index(name, "velmo::kernels::") == 1
    next
  }
  /^ *[0-9a-f]+:\t/ {
    if (kernel) next
    line = $0
    sub(/^ *[0-9a-f]+:\t/, "", line)
    n = split(line, part, /[ \t]+/)
    op = part[1]
    if (op ~ /^(rep|repz|repnz|lock|data16|addr32|notrack|bnd)$/ && n > 1) op = part[2]
    base = op
    sub(/[bwlq]$/, "", base)
    why = ""
    if (line ~ /%[yz]mm[0-9]/ || line ~ /%k[0-7]/) why = "AVX register"
    else if (op ~ /^v/ && line ~ /%xmm[0-9]/) why = "VEX/EVEX instruction"
    else if ((op in wide) || (base in wide)) why = "instruction beyond the baseline"
    else if (arch == "i386" && line ~ /%xmm[0-9]/) why = "SSE register on i386"
    if (why != "") {
      if (!(name in reported)) {
        printf "%s: %s: %s\n", name, why, line
        reported[name] = 1
        bad++
      }
    }
  }
  END {
    if (bad > 0) { printf "%d function(s) outside velmo::kernels:: hold instructions the processor may lack\n", bad; exit 1 }
    print "no instruction beyond the baseline outside velmo::kernels::"
  }'
