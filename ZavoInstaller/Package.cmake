# Makes the published archive: the installed Zavo.app, signed, and ZavoInstaller.app beside it.
# Run by the package target with BUILD_DIR, PUBLIC_KEY, SIGN_TOOL and OUTPUT; the private key's PEM file is
# named by the environment variable ZAVO_SIGNING_KEY at packaging time.
if(PUBLIC_KEY STREQUAL "" OR NOT EXISTS "${PUBLIC_KEY}")
  message(FATAL_ERROR "Packaging needs the installer's public key: configure with -DZAVO_INSTALLER_PUBLIC_KEY=<PEM file>.")
endif()
if("$ENV{ZAVO_SIGNING_KEY}" STREQUAL "" OR NOT EXISTS "$ENV{ZAVO_SIGNING_KEY}")
  message(FATAL_ERROR "Packaging needs the signing key: set ZAVO_SIGNING_KEY to the PEM file of the private key.")
endif()

set(stage ${BUILD_DIR}/package-stage)
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage} --component installer
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${SIGN_TOOL} ${stage}/Zavo.app $ENV{ZAVO_SIGNING_KEY} ${PUBLIC_KEY} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip Zavo.app ZavoInstaller.app
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Packaged ${OUTPUT}")
