# What a Unix desktop installs beside the programs: the man pages (compressed, as Debian keeps
# them), the bash completion of plivanto-cli, and the licence as the package's copyright file.
set(plivanto_man_pages plivanto-cli.1)
if(PLIVANTO_WINDOW)
  list(APPEND plivanto_man_pages plivanto.1)
endif()
foreach(page ${plivanto_man_pages})
  set(packed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/man/${page} ${PROJECT_BINARY_DIR}/man/${page}
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/man/${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page} VERBATIM)
  list(APPEND plivanto_packed_pages ${packed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${plivanto_packed_pages})
install(FILES ${plivanto_packed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/cli/plivanto-cli.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME plivanto-cli)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
