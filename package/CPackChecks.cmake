# Read by cpack before it packs: a build tree that installs into an absolute
# folder (a per-user install, -DMIRVANE_LV2_INSTALL_DIR=$HOME/.lv2 and the
# like) would make a package that installs into that folder.
foreach(folder IN LISTS CPACK_MIRVANE_INSTALL_DIRS)
  if(IS_ABSOLUTE "${folder}")
    message(FATAL_ERROR "This build tree installs into ${folder}, so its package would too: build the package "
                        "with scripts/package.sh, which uses a build folder of its own.")
  endif()
endforeach()
