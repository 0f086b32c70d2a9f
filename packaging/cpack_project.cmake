# Read by cpack: the files made at install time name the package's prefix,
# not the staging folder cpack installs into.
set(ENV{VELLORAN_PACKAGING_PREFIX} "${CPACK_PACKAGING_INSTALL_PREFIX}")
