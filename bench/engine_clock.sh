# Sourced by the in-engine benchmarks. Usage: engine_clock WORKDIR DATABASE
# The database must hold the external table cpu_clock on
# /proc/thread-self/schedstat. Sets `clock`, a PSQL fragment that stores the
# current time in nanoseconds in the variable t (it needs a VARCHAR(64)
# variable clk), and `clock_kind`, which clock that is: the CPU time of the
# engine's thread where that file can be read, else the wall clock.
engine_clock() {
  local work=$1 db=$2 probe
  clock="SELECT CAST(LIST(c, '') AS VARCHAR(64)) FROM cpu_clock INTO :clk;
  t = CAST(SUBSTRING(clk FROM 1 FOR POSITION(' ' IN clk) - 1) AS BIGINT);"
  clock_kind="CPU time of the engine's thread"
  probe=$(cd "$work" && echo "SET HEADING OFF; SELECT CAST(LIST(c, '') AS VARCHAR(64)) FROM cpu_clock;" |
    "${ISQL[@]}" "$db" 2>&1 || true)
  if ! grep -Eq '[0-9]+ [0-9]+ [0-9]+' <<< "$probe"; then
    clock="t = DATEDIFF(MILLISECOND FROM TIMESTAMP '2000-01-01' TO CAST('NOW' AS TIMESTAMP)) * 1000000;"
    clock_kind="wall clock (the CPU clock file could not be read)"
  fi
}
