# Sourced by scripts/release and the signing tests: Authenticode signing with the publisher's certificate.
#   SIGN_PFX            a PKCS#12 file holding the certificate and its private key
#   SIGN_PASSWORD       its password; given to osslsigncode on a pipe, never on a command line
#   SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamping server, so the signature outlives the certificate

# Writes a signed copy of the program $1 to $2, with a SHA-256 digest.
sign_program() {
  local timestamp=()
  [ -n "${SIGN_TIMESTAMP_URL:-}" ] && timestamp=(-ts "$SIGN_TIMESTAMP_URL")
  rm -f "$2"
  osslsigncode sign -pkcs12 "$SIGN_PFX" -readpass /dev/stdin -h sha256 \
    -n "ヴァルテナ　アップデート" "${timestamp[@]}" -in "$1" -out "$2" >/dev/null <<<"$SIGN_PASSWORD"
}
