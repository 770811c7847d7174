#!/bin/sh
# check_platform_interfaces.sh ROOT BACKEND_FOLDER...
# Fails, naming each line, when a file of Platform's interfaces (every file of ROOT/Platform
# outside the backend folders, the umbrella headers among them) includes a header of a backend
# folder (given from ROOT). The interfaces name no backend: the backends include the interfaces
# they implement, and the desktop services of Platform/Linux compose them.
set -eu
if [ "$#" -lt 2 ]; then
  echo "usage: $0 ROOT BACKEND_FOLDER..." >&2
  exit 2
fi
root="$1"
shift
backend_folders=""
prune=""
for folder in "$@"; do
  backend_folders="${backend_folders:+$backend_folders|}$folder"
  prune="$prune -path $folder -prune -o"
done
forbidden="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($backend_folders)/"

cd "$root"
# shellcheck disable=SC2086  # the prune clauses are separate words
found="$(find Platform $prune -type f \
  \( -name '*.hpp' -o -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print |
  sort | xargs grep -nHE "$forbidden" || true)"
if [ -n "$found" ]; then
  echo "Platform's interfaces include backend headers (backends are composed in Platform/Linux):"
  echo "$found"
  exit 1
fi
echo "No interface folder of Platform includes a backend folder."
