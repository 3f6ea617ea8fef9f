# Installs the Debian packages named in "$@" that are not installed yet.
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

BUILD_PACKAGES=(cmake g++ make pkg-config qt6-base-dev libqt6svg6-dev qt6-image-formats-plugins
  libsqlite3-dev libzip-dev libpq-dev fonts-liberation2 python3 qt6-translations-l10n)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth imagemagick poppler-utils
  python3-xlrd python3-xlwt unzip zip ncal gnumeric python3-pyatspi at-spi2-core dbus
  postgresql)
