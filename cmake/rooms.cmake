# SPDX-License-Identifier: GPL-3.0-or-later
# The rooms of src/ and how the build keeps their layers.
#
# A room's headers are included by their room's name ("files/safe_file.h").
# Each room's target puts on its users' include path a folder of its own that
# holds one entry, a link named for the room to the room's sources, and
# nothing else: a target sees the headers of its own room and of the rooms it
# links, and no others. The link lines of the rooms' CMake files are so the
# one statement of the layers: an include of a room beside or above, which
# the room does not link, does not build.

set(qsl_rooms_source ${CMAKE_CURRENT_LIST_DIR}/../src)

# qsl_room_headers(TARGET [ROOM]): TARGET exports the headers of ROOM, by
# default the room of the current source folder.
function(qsl_room_headers target)
  if(ARGC GREATER 1)
    set(room ${ARGV1})
  else()
    get_filename_component(room ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  set(folder ${CMAKE_BINARY_DIR}/rooms/${room})
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${qsl_rooms_source}/${room} ${folder}/${room} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${folder})
  else()
    target_include_directories(${target} PUBLIC ${folder})
  endif()
endfunction()
