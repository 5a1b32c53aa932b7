#!/usr/bin/env bash
# Checks the conventions a tool can check, on a built tree (tools/build.sh; the build writes the
# compile database clang-tidy reads):
#   - logging goes through the categories of each area (no bare qDebug, qInfo, qWarning,
#     qCritical);
#   - clang-format with .clang-format, on the lines of C++ files changed since the base;
#   - clang-tidy with the checks of .clang-tidy, on the C++ sources changed since the base, at
#     most LORVO_LINT_TIDY_MAX of them (default 24: with the rest of this script, 2 min 45 s on
#     two cores while the other six were busy); the ones left over are named.
# The base is LORVO_LINT_BASE, a commit (e.g. the merge base with the main branch); unset, the
# last commit's parent, so a fresh clone checks what its last commit changed (a merge: all that
# the merged branch changed). Set empty, or without a parent, clang-format checks nothing and
# clang-tidy checks the sources under LORVO_LINT_FOLDERS (default: engine; engine and platform,
# 145 sources, take 6 minutes on two busy cores); LORVO_LINT_FOLDERS=. checks all.
# The whole tree does not pass clang-format yet (98 lines in 38 files), hence changed lines only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LORVO_BUILD_DIR:-$root/build}
jobs=${LORVO_JOBS:-$(nproc)}
tidy_max=${LORVO_LINT_TIDY_MAX:-24}
failed=0

cd "$root"

if [ -n "${LORVO_LINT_BASE+set}" ]; then
  base=$LORVO_LINT_BASE
elif git rev-parse --verify --quiet HEAD~1 >/dev/null 2>&1; then
  base=HEAD~1
else
  base=
fi

echo "== logging through categories"
# A bare call logs into Qt's default category, which QT_LOGGING_RULES cannot tell apart.
if grep -rnE --include='*.cpp' --include='*.h' '\bq(Debug|Info|Warning|Critical)[[:space:]]*\(' \
  --exclude-dir='build*' --exclude-dir=.git .; then
  echo "Log through the area's category instead: qCInfo(<category>) and the like."
  failed=1
fi

changed=()
if [ -n "$base" ]; then
  mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
fi

echo "== clang-format"
if [ -z "$base" ]; then
  echo "no base commit: no line checked"
elif [ "${#changed[@]}" -eq 0 ]; then
  echo "no C++ file changed since $base"
else
  echo "the lines changed since $base in ${#changed[@]} files"
  misformatted=$(git diff -U0 --no-color "$base" -- "${changed[@]}" | clang-format-diff -p1)
  if [ -n "$misformatted" ]; then
    printf '%s\n' "$misformatted"
    echo "Format these lines with clang-format."
    failed=1
  fi
fi

echo "== clang-tidy"
lint_db="$build/lint"
python3 "$root/tools/lint_compile_commands.py" "$build/compile_commands.json" "$lint_db"
sources=()
if [ -n "$base" ]; then
  for file in "${changed[@]}"; do
    if [[ $file == *.cpp ]] && grep -qF "\"$root/$file\"" "$lint_db/compile_commands.json"; then
      sources+=("$root/$file")
    fi
  done
else
  read -ra folders <<<"${LORVO_LINT_FOLDERS:-engine}"
  mapfile -t sources < <(python3 -c '
import json, sys
root, folders = sys.argv[1], sys.argv[3:]
for entry in json.load(open(sys.argv[2])):
    relative = entry["file"][len(root) + 1:]
    if any(folder == "." or relative.startswith(folder.rstrip("/") + "/") for folder in folders):
        print(entry["file"])' "$root" "$lint_db/compile_commands.json" "${folders[@]}" | sort -u)
fi
if [ -n "$base" ] && [ "${#sources[@]}" -gt "$tidy_max" ]; then
  echo "${#sources[@]} sources changed; not checked here (LORVO_LINT_TIDY_MAX=$tidy_max):"
  printf '  %s\n' "${sources[@]:$tidy_max}"
  sources=("${sources[@]:0:$tidy_max}")
fi
if [ "${#sources[@]}" -eq 0 ]; then
  echo "no source to check"
else
  echo "${#sources[@]} sources"
  # Findings in the tree's own headers count, not in Qt's or QCoro's, nor in generated ones.
  folders=$(find . -mindepth 1 -maxdepth 1 -type d ! -name 'build*' ! -name '.*' -printf '%f\n' |
    paste -sd'|')
  if ! printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p "$lint_db" --quiet \
    --header-filter="^$root/($folders)/" --warnings-as-errors='*'; then
    failed=1
  fi
fi
exit "$failed"
