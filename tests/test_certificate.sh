# Sourced by the signing tests: a throwaway self-signed code-signing certificate, as a publisher's would be.
# A new password for every certificate: nothing to keep secret beyond the run.
export TEST_CERTIFICATE_PASSWORD="$(openssl rand -hex 16)"

# Writes publisher.pem (the certificate) and publisher.pfx (it with its key) into folder $1.
make_test_certificate() {
  openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Updater Test Publisher" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$1/publisher.key" -out "$1/publisher.pem" 2>/dev/null
  openssl pkcs12 -export -inkey "$1/publisher.key" -in "$1/publisher.pem" -out "$1/publisher.pfx" \
    -passout env:TEST_CERTIFICATE_PASSWORD
}
