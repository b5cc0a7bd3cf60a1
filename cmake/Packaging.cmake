# `cpack -G DEB` in a build configured for /usr builds tidewick_<version>_<arch>.deb from the install
# rules; scripts/build-deb configures such a build with Debian's own compiler and linker flags.
set(CPACK_PACKAGE_NAME tidewick)
set(CPACK_PACKAGE_VENDOR "The Tidewick developers")
set(CPACK_PACKAGE_CONTACT "The Tidewick developers <developers@tidewick.dev>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "see who is on your sites right now")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/tidewick/tidewick")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the shared libraries the program links (dpkg-shlibdeps), and libcrypto
# (in libssl3), which the keyring code loads at its first use and so is not among them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl3")
# The key lives in the Secret Service, which GNOME Keyring provides on most desktops.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tidewick watches the live traffic of your PostHog projects and shows it in a
small black panel at the top centre of the screen: invisible while nobody is
there, a slim bar with the live count and the latest event when someone
arrives, and a diorama with a live feed when you hover it. A tray icon gives
the status and a menu; the API key is kept in the desktop's keyring.")
include(CPack)
