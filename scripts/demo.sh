#!/usr/bin/env bash
# Builds libvelmo and shows its functions answering in an embedded Firebird 3
# database created for the demo (build/demo/demo.fdb).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target velmo >/dev/null
demo="$top/build/demo"
rm -rf "$demo"
source tests/sql/firebird_env.sh
firebird_env "$demo" build/libvelmo.so
cat > "$demo/run.sql" <<SQL
SET BAIL ON;
CREATE DATABASE '$demo/demo.fdb' DEFAULT CHARACTER SET NONE;
INPUT '$top/sql/velmo.sql';
COMMIT;
INPUT '$top/demo/demo.sql';
SQL
cd "$demo" && "${ISQL[@]}" -i "$demo/run.sql"
