# plivanto_os_sources(TARGET POSIX file... WINDOWS file...): adds to TARGET the sources of the
# system it is built for, so each library names its per-system seams in one call.
function(plivanto_os_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 os "" "" "POSIX;WINDOWS")
  if(os_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "plivanto_os_sources: unexpected ${os_UNPARSED_ARGUMENTS}")
  endif()
  if(WIN32)
    target_sources(${target} PRIVATE ${os_WINDOWS})
  else()
    target_sources(${target} PRIVATE ${os_POSIX})
  endif()
endfunction()
