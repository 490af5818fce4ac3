# Read by cpack before it packs: a build tree whose bundle goes to an
# absolute folder (a per-user install, -DMIRVANE_LV2_INSTALL_DIR=$HOME/.lv2)
# would make a package that installs into that folder.
if(IS_ABSOLUTE "${CPACK_MIRVANE_LV2_INSTALL_DIR}")
  message(FATAL_ERROR "This build tree installs the bundle into ${CPACK_MIRVANE_LV2_INSTALL_DIR}, so its package "
                      "would too: build the package with scripts/package.sh, which uses a build folder of its own.")
endif()
