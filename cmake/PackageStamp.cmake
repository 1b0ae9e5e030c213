# Run by CPack on the staged package tree: gives the packaged BankData.csv the last-write time of
# the build's stamped copy, so the package carries the shipped snapshot's stamp.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_MITSUKETAROU_DATA_IN_PACKAGE}")
if(NOT EXISTS "${staged}")
    message(FATAL_ERROR "The package holds no ${CPACK_MITSUKETAROU_DATA_IN_PACKAGE}")
endif()
execute_process(COMMAND touch -m -r "${CPACK_MITSUKETAROU_STAMPED_DATA}" "${staged}"
                COMMAND_ERROR_IS_FATAL ANY)
