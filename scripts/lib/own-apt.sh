# Sourced by the setup scripts: apt-get with a source list and state of our own, in a scratch folder, so that the
# machine's own sources and lists stay as they were. apt still checks the signed index and the files' hashes.

# Prints a new scratch folder whose source list is the line $1.
own_apt_folder() {
  local state
  state="$(mktemp -d)"
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
  echo "$1" >"$state/sources.list"
  echo "$state"
}

# apt-get on the scratch folder $1, with the rest of the arguments.
own_apt() {
  local state="$1"
  shift
  apt-get -q -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" -o APT::Sandbox::User=root "$@"
}
