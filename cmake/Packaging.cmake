# Installed layout: the executables in <prefix>/games, the game's files (data/ and wav/,
# as in the portable folder) in <prefix>/share/games/vellquillonde. The game finds them
# from its own folder through this relative path, so an installed tree can be moved.
include(GNUInstallDirs)
set(VQ_NAME vellquillonde)
set(VQ_INSTALL_GAMESDIR games CACHE STRING "Folder of the game's executables, under the prefix")
set(VQ_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/games/${VQ_NAME} CACHE STRING
    "Folder of the game's data and sound effects, under the prefix")
file(RELATIVE_PATH VQ_SHARE_FROM_GAMES /${VQ_INSTALL_GAMESDIR} /${VQ_INSTALL_SHAREDIR})
set_source_files_properties(src/files/GameFolders.cpp PROPERTIES COMPILE_DEFINITIONS
                            VQ_SHARE_FROM_GAMES="${VQ_SHARE_FROM_GAMES}")

# cmake --install: the game, the chart tool, the game's files, the menu entry, icons and
# AppStream metadata. Nothing of a player's (save files) is ever installed.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(VQ_APP_ID org.vellquillonde.VellQuillonde2)
install(TARGETS vellquillonde RUNTIME DESTINATION ${VQ_INSTALL_GAMESDIR})
if(TARGET vqchart)
  install(TARGETS vqchart RUNTIME DESTINATION ${VQ_INSTALL_GAMESDIR})
endif()
install(DIRECTORY ${GAME_DIR}/data ${GAME_DIR}/wav DESTINATION ${VQ_INSTALL_SHAREDIR}
        PATTERN savedata.dat* EXCLUDE PATTERN sdata.dat EXCLUDE)
install(FILES packaging/${VQ_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${VQ_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY packaging/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The changelog and the manual pages go compressed, without a timestamp in the archive.
set(VQ_PACKED)
foreach(name changelog vellquillonde.6 vqchart.6)
  set(plain ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name})
  add_custom_command(
    OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${name} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS packaging/${name})
  list(APPEND VQ_PACKED ${plain}.gz)
endforeach()
add_custom_target(packaging_gzip ALL DEPENDS ${VQ_PACKED})
install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VQ_NAME})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/vellquillonde.6.gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/vqchart.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# scripts/package: a Debian package of the installed layout. The shared libraries give
# their own dependencies (among them the decoders of own songs' stems, libvorbisfile3 and
# libopusfile0, which the game links); the font and the soundfont the game looks for are
# named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VQ_NAME})
set(CPACK_PACKAGE_VERSION 1.00)
set(CPACK_PACKAGE_CONTACT "The Vell Quillonde developers <developers@vellquillonde.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rhythm game: strike the rising notes on five lanes")
set(CPACK_PACKAGE_DESCRIPTION
    "Vell Quillonde 2nd Volume is a single-player rhythm game for a desktop window.
Notes rise from the bottom of the playfield and fan out into five lanes;
strike each one with its lane's key as it reaches the row of rings near the
top. Sixteen songs, a normal mode with stages and a hall of fame, a free
mode, and a chart tool to make songs of your own.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-migmix, timgm6mb-soundfont")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
