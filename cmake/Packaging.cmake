# Installation as a desktop program and its Debian package (cpack -G DEB):
# both programs, the menu entry, the icon in the hicolor theme, the AppStream
# data, the manual pages and the package's own documents. Nothing under
# tests/ or bench/ is installed, and nothing is ever written in the data
# folder ($QUIRAL_HOME or ~/.local/share/Quiral): that is the operator's.
include(GNUInstallDirs)

set(QUIRAL_MAINTAINER "Equipe Quiral <quiral@example.org>"
    CACHE STRING "Maintainer of the Debian package")
# Dates of the release notes (metainfo, changelog, pages): SOURCE_DATE_EPOCH
# when set, so a rebuild gives the same files.
string(TIMESTAMP QUIRAL_DATA_VERSAO "%Y-%m-%d" UTC)
string(TIMESTAMP QUIRAL_DATA_CHANGELOG "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP QUIRAL_ANO "%Y" UTC)

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_out ${PROJECT_BINARY_DIR}/packaging)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS quiral quiral-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_pkg}/quiral.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${_pkg}/org.example.Quiral.metainfo.xml.in ${_out}/org.example.Quiral.metainfo.xml @ONLY)
install(FILES ${_out}/org.example.Quiral.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG as drawn, and PNGs painted from the same drawing.
set(_tamanhos 16 24 32 48 64 128 256)
add_executable(quiral_icons ${_pkg}/icons/paint_icons.cpp)
target_link_libraries(quiral_icons PRIVATE Qt6::Gui)
set(_pngs)
foreach(n IN LISTS _tamanhos)
  list(APPEND _pngs ${_out}/icons/${n}x${n}/apps/quiral.png)
  install(FILES ${_out}/icons/${n}x${n}/apps/quiral.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${n}x${n}/apps)
endforeach()
add_custom_command(OUTPUT ${_pngs}
                   COMMAND quiral_icons ${_out}/icons ${_tamanhos}
                   DEPENDS quiral_icons
                   COMMENT "Painting the icon at each size"
                   VERBATIM)
install(FILES ${_pkg}/icons/quiral.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog go compressed, without name or time in the
# gzip header (lintian asks for both).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_gz)
foreach(arquivo quiral.1 quiral-cli.1)
  configure_file(${_pkg}/man/${arquivo}.in ${_out}/conf/${arquivo} @ONLY)
endforeach()
configure_file(${_pkg}/changelog.in ${_out}/conf/changelog @ONLY)
configure_file(${_pkg}/copyright.in ${_out}/copyright @ONLY)
foreach(arquivo quiral.1 quiral-cli.1 changelog)
  add_custom_command(OUTPUT ${_out}/${arquivo}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${_out}/conf/${arquivo} ${_out}/${arquivo}
                     COMMAND ${GZIP_PROGRAM} -9nf ${_out}/${arquivo}
                     DEPENDS ${_out}/conf/${arquivo}
                     VERBATIM)
  list(APPEND _gz ${_out}/${arquivo}.gz)
endforeach()
install(FILES ${_out}/quiral.1.gz ${_out}/quiral-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_out}/changelog.gz ${_out}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quiral)

add_custom_target(quiral_desktop_files ALL DEPENDS ${_pngs} ${_gz})

# The Debian package. Libraries come from the system: shlibdeps names the
# packages of those the programs link; the embedded engine is a plugin that
# libfbclient loads (libEngine12.so, with its plugins.conf), and the reports
# paint with DejaVu fonts, so both are named here. No maintainer scripts: the
# menu, icon and manual indexes are refreshed by the triggers of the packages
# that own them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quiral)
set(CPACK_PACKAGE_VENDOR "Equipe Quiral")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUIRAL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUIRAL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "record, check and deliver outpatient care production")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Programa com que um estabelecimento de saúde, ou o gestor municipal ou\n"
       "estadual acima dele, registra os atendimentos ambulatoriais que presta\n"
       "(atenção domiciliar e atenção psicossocial), os consiste com as tabelas\n"
       "nacionais de referência e entrega a produção de cada competência em\n"
       "arquivo de tamanho fixo.\n"
       "\n"
       "Traz o programa de janelas (quiral) e o de terminal (quiral-cli). O banco\n"
       "de dados é um arquivo local aberto pelo motor Firebird embutido, ou um\n"
       "servidor Firebird compartilhado por vários postos.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, fonts-dejavu-core")
# The standard dialogs' buttons in Portuguese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
