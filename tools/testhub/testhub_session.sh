# Sourced by the scripts that drive quendra-testhub (sh): start_testhub HUB_PROGRAM [OPTION]...
# starts the hub (with those options, --set NAME say) in a scratch folder and waits for the
# address it prints first. Afterwards testhub_address is that address, testhub_folder the scratch
# folder (the hub's files are in $testhub_folder/work, the recording is
# $testhub_folder/work/talk.wav, its log of requests $testhub_folder/requests); the hub serves
# until the sourcing script exits, which also removes the folder.
start_testhub() {
  testhub_folder="$(mktemp -d)"
  trap 'exec 3>&-; wait; rm -rf "$testhub_folder"' EXIT
  mkfifo "$testhub_folder/stdin"
  "$@" "$testhub_folder/work" < "$testhub_folder/stdin" > "$testhub_folder/out" 2> "$testhub_folder/requests" &
  exec 3> "$testhub_folder/stdin"  # the hub serves while this stays open
  for _ in $(seq 1 600); do
    [ -s "$testhub_folder/out" ] && break
    sleep 0.1
  done
  testhub_address="$(head -n 1 "$testhub_folder/out")"
  case "$testhub_address" in
    http://127.0.0.1:*) ;;
    *) echo "the hub printed no address: $(cat "$testhub_folder/out" "$testhub_folder/requests")"; exit 1 ;;
  esac
}
