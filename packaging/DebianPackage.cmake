# The Debian package: `cpack -G DEB` in the build folder writes nvxwin_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nvxwin)
set(CPACK_PACKAGE_VENDOR "Quorvan-Miradex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Norvex for Windows: support ticket, BIOS and diagnostics updates")
set(CPACK_PACKAGE_DESCRIPTION "NvxWin shows the support ticket that the off-line diagnostics left on
the utility partition, mails it to a support provider, and downloads and schedules BIOS and
diagnostics-package updates. pcident identifies the machine from its SMBIOS tables; NvxWinSock is
a socket component for hosts of the component runtime.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The settings file and the autostart entry go to /etc: install with DESTDIR, never into the
# machine running cpack.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Norvex team <norvex@quorvan-miradex.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
# The service nvxd is started by the system bus and asks polkit per action; the windows and nvx run
# as the user and ask it, so neither pkexec nor xhost is needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus, polkitd")
# The shared-library dependencies (Qt 6 widgets and print support, libcurl, libssl, libarchive,
# the C++ runtime) come from dpkg-shlibdeps over the installed programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# Dial-up entries are pppd peers; downloads over HTTPS check certificates; Qt's own dialogs speak
# the user's language with Qt's translations; on a Wayland desktop the windows are a native client.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, ppp, qt6-translations-l10n, qt6-wayland")
# Files under /etc are the administrator's: kept on removal, removed on purge.
set(conffiles ${CMAKE_CURRENT_BINARY_DIR}/conffiles)
file(WRITE ${conffiles}
    "${NVX_INSTALL_SYSCONFDIR}/nvxwin/platform.ini\n${NVX_INSTALL_SYSCONFDIR}/xdg/autostart/nvx-runonce.desktop\n")
# The purge also removes the state the programs keep beside the package (debian/postrm.in).
# A removal or an upgrade first stops the service; the removal unregisters the socket component
# (debian/prerm.in).
foreach(script postrm prerm)
    configure_file(debian/${script}.in ${CMAKE_CURRENT_BINARY_DIR}/${script} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${conffiles} ${CMAKE_CURRENT_BINARY_DIR}/postrm ${CMAKE_CURRENT_BINARY_DIR}/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
