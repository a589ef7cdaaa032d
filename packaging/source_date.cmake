# The sources' date in seconds since 1970: SOURCE_DATE_EPOCH when it is set, else the last
# commit's date when the source directory is the top of a git checkout, else the date of the
# changelog's newest entry (its first " -- " line). A value that is not a count of seconds, or
# a changelog without a dated entry, stops the configuration.
function(kestro_source_date result)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(date "$ENV{SOURCE_DATE_EPOCH}")
    set(origin "SOURCE_DATE_EPOCH")
  else()
    find_package(Git QUIET)
    if(Git_FOUND)
      # Only a checkout of these sources counts, not one they happen to be unpacked inside.
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
      if(NOT failed)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${PROJECT_SOURCE_DIR}" source)
      endif()
      if(NOT failed AND top STREQUAL source)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
          WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
          OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        set(origin "the last commit")
      endif()
    endif()
    if(NOT date MATCHES "^[0-9]+$")
      # A Debian changelog's trailer: " -- Name <address>  Tue, 22 Dec 2026 11:44:43 +0000".
      file(STRINGS ${PROJECT_SOURCE_DIR}/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
      string(REGEX REPLACE "^ -- .*>  " "" stamp "${trailer}")
      if(stamp STREQUAL "")
        message(FATAL_ERROR "No source date: no SOURCE_DATE_EPOCH, no git checkout, and no "
          "dated entry in ${PROJECT_SOURCE_DIR}/changelog")
      endif()
      execute_process(COMMAND date -u -d "${stamp}" +%s
        OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "The changelog's date \"${stamp}\" cannot be read")
      endif()
      set(origin "the changelog")
    endif()
  endif()
  if(NOT date MATCHES "^[0-9]+$")
    message(FATAL_ERROR "The source date from ${origin} is no count of seconds: \"${date}\"")
  endif()
  set(${result} ${date} PARENT_SCOPE)
  set(${result}_ORIGIN ${origin} PARENT_SCOPE)
endfunction()
