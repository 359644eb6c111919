# SPDX-License-Identifier: MIT
# Include roots per layer: a folder in the build tree holding links to exactly the
# source folders and headers one layer may include, by their usual paths
# ("link/sio.h", "log/log_bridge.h").
set(RZ_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

# rz_layer_root(NAME ITEM...): ITEM is a folder or a header, relative to the tree.
function(rz_layer_root name)
  set(root ${RZ_LAYER_ROOTS}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(item ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${item})
      message(FATAL_ERROR "layer ${name}: ${item} does not exist")
    endif()
    get_filename_component(parent ${root}/${item} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${item} ${root}/${item} SYMBOLIC)
  endforeach()
endfunction()

# rz_layer_includes(TARGET NAME): the target's own sources see only root NAME.
function(rz_layer_includes target name)
  target_include_directories(${target} PRIVATE ${RZ_LAYER_ROOTS}/${name})
endfunction()
