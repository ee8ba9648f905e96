# Shared compile options and the per-folder library rules.
#
# Every folder under src/ yields two static libraries:
#   qv_<name>     logic (Class*, Unit*, ...): links Qt Core at most, never Widgets
#   qv_<name>_ui  windows (Form*, Frame*, *Qt.cpp): links Qt Widgets
# Sources are globbed, so adding a unit never means editing a shared CMake file.

add_library(qv_options INTERFACE)

# Every narrow literal is compiled to CP932. The standard <chrono> holds one
# literal CP932 cannot encode (the micro sign); Qt includes it everywhere. A
# copy with that literal spelled "us" is put ahead of the standard headers.
foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  if(EXISTS "${dir}/chrono" AND NOT QV_CHRONO_SOURCE)
    set(QV_CHRONO_SOURCE "${dir}/chrono")
  endif()
endforeach()
if(QV_CHRONO_SOURCE)
  file(READ "${QV_CHRONO_SOURCE}" chrono_text)
  string(FIND "${chrono_text}" "\\u00b5s" micro_at)
  if(NOT micro_at EQUAL -1)
    string(REPLACE "\\u00b5s" "us" chrono_text "${chrono_text}")
    file(WRITE "${CMAKE_BINARY_DIR}/cp932-compat/chrono" "${chrono_text}")
    target_include_directories(qv_options SYSTEM BEFORE INTERFACE "${CMAKE_BINARY_DIR}/cp932-compat")
  endif()
endif()

target_compile_options(qv_options INTERFACE
  -fexec-charset=CP932 -ffp-contract=off
  -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(qv_options INTERFACE QT_NO_KEYWORDS)
target_include_directories(qv_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(QV_WERROR)
  target_compile_options(qv_options INTERFACE -Werror)
endif()
if(QV_SANITIZE)
  target_compile_options(qv_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  target_link_options(qv_options INTERFACE -fsanitize=address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/QvPch.cmake)

function(qv_is_window_source out file)
  get_filename_component(n ${file} NAME_WE)
  if(n MATCHES "^(Form|Frame)" OR n MATCHES "Qt$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# qv_folder(<name> [DIR <folder under src>] [DEPS <logic libs>...] [LIBS <extra link libs>...])
function(qv_folder name)
  cmake_parse_arguments(A "" "DIR" "DEPS;LIBS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${name})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  set(logic "")
  set(ui "")
  foreach(f ${srcs})
    qv_is_window_source(w ${f})
    if(w)
      list(APPEND ui ${f})
    else()
      list(APPEND logic ${f})
    endif()
  endforeach()

  if(logic)
    add_library(qv_${name} STATIC ${logic})
    target_link_libraries(qv_${name} PUBLIC qv_options Qt6::Core ${A_DEPS} ${A_LIBS})
    qv_use_pch(qv_${name} qv_pch_logic NO_MOCS)
  else()
    add_library(qv_${name} INTERFACE)
    target_link_libraries(qv_${name} INTERFACE qv_options ${A_DEPS} ${A_LIBS})
  endif()

  set(ui_deps "")
  foreach(d ${A_DEPS})
    list(APPEND ui_deps ${d}_ui)
  endforeach()
  if(ui)
    add_library(qv_${name}_ui STATIC ${ui})
    target_link_libraries(qv_${name}_ui PUBLIC qv_${name} ${ui_deps} Qt6::Widgets)
    qv_use_pch(qv_${name}_ui qv_pch_ui)
  else()
    add_library(qv_${name}_ui INTERFACE)
    target_link_libraries(qv_${name}_ui INTERFACE qv_${name} ${ui_deps} Qt6::Widgets)
  endif()
endfunction()
