# Installs the build into a scratch prefix and checks that every file an installation needs is there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
include(GNUInstallDirs)
set(expected
    "${CMAKE_INSTALL_BINDIR}/soltara-service"
    "${CMAKE_INSTALL_BINDIR}/devsim"
    "${CMAKE_INSTALL_DATADIR}/applications/soltara-service.desktop"
    "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/soltara-service.svg"
    "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps/soltara-service.png"
    "lib/udev/rules.d/60-soltara-service.rules")
foreach(path IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
# The menu entry starts the installed program and names the installed icon.
file(READ "${PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/soltara-service.desktop" entry)
if(NOT entry MATCHES "\nExec=soltara-service\n" OR NOT entry MATCHES "\nIcon=soltara-service\n")
    message(FATAL_ERROR "the menu entry does not start soltara-service with its icon")
endif()
file(REMOVE_RECURSE "${PREFIX}")
