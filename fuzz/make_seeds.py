#!/usr/bin/env python3
"""Writes the committed seed corpus (fuzz/corpus/<target>/) in each target's
input layout. Run again after changing a layout; libFuzzer grows its own
working corpus from these in a temporary folder."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def i32(v):
    return struct.pack("<i", v)


def u16(v):
    return struct.pack("<H", v)


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# fuzz_text: start, count, selector, subject NUL prefix
text = {
    "piece": (2, 3, 3, b"abcdef", b"abc"),
    "negative_start": (-5, 2, 0, b"abcdef", b"ab"),
    "past_end": (7, 1, 1, b"abcdef", b"xab"),
    "extremes": (-2**31, 2**31 - 1, 7, b"abab", b"ab"),
    "empty": (1, 1, 0, b"", b""),
    "keyword": (0, 0, 2, b"USECASH", b"USE"),
    "kcid": (1, 4, 5, b"KCID", b"KCID"),
    "providerid": (1, 100, 4, b"PROVIDERID", b""),
    "key_zeros": (8, 1, 9, b"00000000999", b"0000"),
    "key_max": (1, 8, 6, b"x0121234", b"x"),
    "short_key": (3, -1, 2, b"1234567", b"12"),
    "high_bytes": (2, 2, 3, bytes(range(0x80, 0x100)), bytes([0x80, 0x81])),
}
for name, (start, count, sel, s, prefix) in text.items():
    write("fuzz_text", name, i32(start) + i32(count) + bytes([sel]) + s + b"\0" + prefix)

# fuzz_inplace: the raw text
inplace = {
    "ascii": b"Hello, World! azAZ",
    "all_bytes": bytes(range(1, 256)),
    "win1251": "Привет, мир! Ёё Ящ".encode("cp1251"),
    "koi8": "Привет, мир! Ґґ Єє Її".encode("koi8_u"),
    "nul_inside": b"abc\0DEF",
    "empty": b"",
}
for name, data in inplace.items():
    write("fuzz_inplace", name, data)

# fuzz_lists: index, key, selector, needle NUL list
lists = {
    "ranges": (1, 6, 0, b"5", b"1,5-7,10"),
    "quoted": (0, 0, 1, b"1, 2", b'"1, 2",3'),
    "only_commas": (3, 0, 0, b"", b",,,,"),
    "only_quotes": (0, 0, 0, b'"', b'""""""'),
    "unterminated": (0, 0, 1, b"abc", b'"abc'),
    "blanks": (2, 3, 0, b"c", b" a \tb\r\nc "),
    "hex_numbers": (0, 31, 2, b"$1F", b"$1F,0x1F,%101,&17,+0012"),
    "one_number": (0, 31, 0, b"", b"0x1F"),
    "odd_ranges": (0, 2, 2, b"", b"7-3,5-,-5,1-2-3"),
    "int_limits": (1, 2147483647, 6, b"2147483648", b"2147483647,2147483648,-2147483648,$FFFFFFFF"),
    "doubled_quotes": (0, 0, 0, b'x"y', b'"x""y",a"b"c,"a"b'),
    "empty": (0, 0, 0, b"", b""),
}
for name, (index, key, sel, needle, lst) in lists.items():
    write("fuzz_lists", name, i32(index) + i32(key) + bytes([sel]) + needle + b"\0" + lst)


# fuzz_blob: shape, max_segment_length, total_length, name NUL, then steps:
# op (result = table[op % 10], 0x80: length x4, 0x40: a claimed length
# follows the bytes, op & 0x3F == 0x3F: stuck), length byte, bytes[, u16].
def step(op, data, claimed=None):
    s = bytes([op, len(data) // (4 if op & 0x80 else 1)]) + data
    return s + (u16(claimed) if claimed is not None else b"")


def blob(shape, name, *steps, max_len=0, total=0):
    return bytes([shape]) + i32(max_len) + i32(total) + name + b"\0" + b"".join(steps)


write("fuzz_blob", "crlf_lines", blob(0, b"b", step(0, b"a=1\r\nb=2\r\n")))
write("fuzz_blob", "split_break", blob(0, b"B", step(0, b"a=1\r"), step(0, b"\nb=2")))
write("fuzz_blob", "split_name", blob(0, b"name", step(3, b"na"), step(3, b"me=v")))
write("fuzz_blob", "nul_in_segment", blob(0, b"a", step(0, b"a=1\0xyz"), step(0, b"2\nb=3")))
write("fuzz_blob", "immediate_end", blob(0, b"a", step(5, b"")))
write("fuzz_blob", "zero_length", blob(0, b"a", step(0, b""), step(0, b"a=v"), step(3, b"")))
write("fuzz_blob", "lying_length", blob(1, b"a", step(0x40, b"a=1", 0xFFFF), max_len=4))
write("fuzz_blob", "stuck_reader", blob(0, b"a", step(0, b"a=1"), step(0x3F, b"")))
write("fuzz_blob", "odd_results", blob(0, b"c", step(6, b"c=1\n"), step(8, b"c=2"), step(7, b"x")))
write("fuzz_blob", "long_segment", blob(3, b"k", step(0x80, b"k=" + b"v" * 254)))
write("fuzz_blob", "bad_record", blob(2, b"a", step(0, b"a=1"), max_len=-1, total=-1))
write("fuzz_blob", "huge_max_segment", blob(2, b"a", step(3, b"a=v"), max_len=2**31 - 1))
write("fuzz_blob", "folded_names", blob(0, bytes([0xC1, 0xD7]), step(0, bytes([0xE1, 0xF7]) + b"=x\n" + bytes([0xE1, 0xD7]) + b"=y")))

# fuzz_log: selector, message
for name, msg in {"plain": b"abc", "empty": b"", "lines": b"one\ntwo\r\n", "high": bytes(range(0x80, 0x100))}.items():
    write("fuzz_log", name, bytes([1]) + msg)
