# orvane_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV ...]
#                 [GUI] [TSAN] [TIMEOUT seconds])
#
# TIMEOUT (default 300) is for a plain build; sanitizer builds allow three
# times as long.
#
# Builds one test program and registers it with CTest.
#   GUI   runs it on Qt's offscreen platform.
#   TSAN  also registers it in the ThreadSanitizer build (ORVANE_SANITIZE=thread);
#         in that build every other test is neither built nor registered
#         (its target still exists, so later target_* calls work).
# Qt Test programs (those linking Qt6::Test) run moc on their sources.
function(orvane_add_test name)
  cmake_parse_arguments(T "GUI;TSAN" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  if("Qt6::Test" IN_LIST T_LIBS)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  if(ORVANE_SANITIZE STREQUAL "thread" AND NOT T_TSAN)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # The driver's index cache goes to the build tree, never to the user's home.
  set(env "ORVANE_INDEX_CACHE_DIR=${CMAKE_BINARY_DIR}/test-index-cache" ${T_ENV})
  if(T_GUI)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(ORVANE_SANITIZE STREQUAL "thread")
    list(APPEND env "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  if(env)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  endif()
  set(labels ${T_LABELS})
  if(T_TSAN)
    list(APPEND labels tsan)
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Sanitized programs run several times slower.
  if(ORVANE_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
