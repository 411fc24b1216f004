#!/usr/bin/env bash
# Checks that the project's C++ sources are formatted as .clang-format says
# (file list: scripts/format-files.sh). Lists the files that are not and
# fails; scripts/format.sh fixes them.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
off=()
while IFS= read -r f; do
  if ! "$CLANG_FORMAT" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    off+=("$f")
  fi
done < <(scripts/format-files.sh)
if [ ${#off[@]} -gt 0 ]; then
  echo "not formatted (run scripts/format.sh):" >&2
  printf '  %s\n' "${off[@]}" >&2
  exit 1
fi
echo "formatting: $(scripts/format-files.sh | wc -l) files checked, all formatted"
