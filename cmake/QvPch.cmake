# Precompiled headers: standard, Qt and GoogleTest headers only. Our own
# headers stay out, so a missing include still fails and an edit rebuilds
# only its users.
#
# GCC takes a PCH only in a compile with the options and macros it was built
# with (else it drops it; CMake passes -Winvalid-pch, an error under -Werror).
# So each kind of target reuses the PCH of a small donor target that links
# exactly what that kind links: logic, windows, tests with and without Qt.
#
# Only unoptimized builds use them: with GCC 12 the optimizer's warnings
# (-Warray-bounds, -Wstringop-overread) inside standard headers are no longer
# silenced when those headers come from a PCH, so an optimized build would
# warn where it did not before.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(QV_PCH "Precompile the standard, Qt and GoogleTest headers" ${pch_default})

# Most-used standard headers of our units (<chrono> resolves to the CP932
# copy, as in every unit).
set(QV_PCH_STD
  <algorithm> <array> <cerrno> <chrono> <cmath> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <exception> <filesystem> <functional> <limits> <map>
  <memory> <optional> <set> <stdexcept> <string> <string_view> <system_error>
  <unordered_map> <utility> <variant> <vector>)

# The widgets most windows and window tests use; not the <QtWidgets> module
# header, whose PCH is so large that loading it costs more than it saves.
set(QV_PCH_WIDGETS
  <QAction> <QApplication> <QButtonGroup> <QCheckBox> <QCloseEvent>
  <QComboBox> <QDialog> <QFileDialog> <QFrame> <QGridLayout> <QGroupBox>
  <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QMdiArea> <QMdiSubWindow>
  <QMenu> <QPlainTextEdit> <QPointer> <QProgressBar> <QPushButton>
  <QRadioButton> <QScrollBar> <QStatusBar> <QTabWidget> <QTimer>
  <QVBoxLayout> <QWidget>)

file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/qv_pch/empty.cpp" CONTENT "")

# qv_pch_donor(<name> HEADERS <header>... LIBS <link libs>...)
# The donor's compile flags come from LIBS alone, as its users' do.
function(qv_pch_donor name)
  if(NOT QV_PCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "HEADERS;LIBS" ${ARGN})
  add_library(${name} OBJECT "${CMAKE_BINARY_DIR}/qv_pch/empty.cpp")
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()

# qv_use_pch(<target> <donor> [NO_MOCS])
function(qv_use_pch target donor)
  if(QV_PCH)
    target_precompile_headers(${target} REUSE_FROM ${donor})
    # Automoc's mocs_compilation.cpp of a target without Q_OBJECT classes is
    # empty: loading the PCH there would only cost time.
    if(ARGV2 STREQUAL "NO_MOCS")
      get_target_property(bin ${target} BINARY_DIR)
      set_source_files_properties("${bin}/${target}_autogen/mocs_compilation.cpp"
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
endfunction()

qv_pch_donor(qv_pch_logic HEADERS ${QV_PCH_STD} LIBS qv_options Qt6::Core)
qv_pch_donor(qv_pch_ui HEADERS ${QV_PCH_STD} ${QV_PCH_WIDGETS} LIBS qv_options Qt6::Widgets)

# qv_use_pch_on_sources(<target> <donor> <source>...)
# Gives some sources of a target another donor's PCH than the target's own.
# CMake has no per-source PCH, so this names the donor's PCH where CMake puts
# it for the Ninja and Makefile generators.
function(qv_use_pch_on_sources target donor)
  if(NOT QV_PCH OR NOT ARGN)
    return()
  endif()
  get_target_property(bin ${donor} BINARY_DIR)
  set(hxx "${bin}/CMakeFiles/${donor}.dir/cmake_pch.hxx")
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES
    SKIP_PRECOMPILE_HEADERS ON
    COMPILE_OPTIONS "-Winvalid-pch;-include;${hxx}"
    OBJECT_DEPENDS "${hxx}.gch")
  add_dependencies(${target} ${donor})
endfunction()
