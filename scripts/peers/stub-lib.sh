# Sourced by the stub peers: starts one of tests/stubs/*.py on 127.0.0.1 and waits until it
# has written DIR/port. start_stub SCRIPT DIR ARG... ; stop_stub DIR
start_stub() {
  local script=$1 dir=$2
  shift 2
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  rm -f "$dir/port"
  /usr/bin/python3 "$here/../../tests/stubs/$script" "$dir" "$@" </dev/null >"$dir/${script%.py}.log" 2>&1 &
  echo $! > "$dir/pid"
  for _ in $(seq 1 200); do
    [[ -s $dir/port ]] && break
    kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
    sleep 0.05
  done
  if [[ ! -s $dir/port ]]; then
    cat "$dir/${script%.py}.log" >&2
    kill "$(cat "$dir/pid")" 2>/dev/null || true
    return 1
  fi
}

stop_stub() {
  [[ -f $1/pid ]] && kill "$(cat "$1/pid")" 2>/dev/null || true
}
