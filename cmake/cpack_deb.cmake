# Run by cpack (CPACK_PROJECT_CONFIG_FILE): the Debian package's Depends and Recommends from
# dpkg-shlibdeps over the built files. The programs and the ICU module make Depends; zdimport's
# SWORD module, loaded only for --sword, makes Recommends, so that libsword is not a hard
# dependency. CPack's own dpkg-shlibdeps pass would put everything into Depends (and add
# ldconfig calls for the private modules, which lintian warns about), so it is off.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST); cpack reads this file without the project's policies
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

function(zd_shlibdeps out_var)
    set(work "${CPACK_ZD_BINARY_DIR}/shlibdeps")
    file(MAKE_DIRECTORY "${work}/debian")
    file(WRITE "${work}/debian/control" "")
    execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${ARGN}
                    WORKING_DIRECTORY "${work}"
                    OUTPUT_VARIABLE output RESULT_VARIABLE status ERROR_VARIABLE errors
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-shlibdeps failed on ${ARGN}: ${errors}")
    endif()
    string(REGEX REPLACE "^shlibs:Depends=" "" output "${output}")
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

zd_shlibdeps(depends ${CPACK_ZD_DEPENDS_FILES})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
if(CPACK_ZD_RECOMMENDS_FILES)
    zd_shlibdeps(module ${CPACK_ZD_RECOMMENDS_FILES})
    # Only what Depends does not bring already (compared by package name).
    string(REPLACE ", " ";" module "${module}")
    string(REPLACE ", " ";" depends_list "${depends}")
    set(depended)
    foreach(entry IN LISTS depends_list)
        string(REGEX MATCH "^[^ ]+" name "${entry}")
        list(APPEND depended "${name}")
    endforeach()
    set(recommends)
    foreach(entry IN LISTS module)
        string(REGEX MATCH "^[^ ]+" name "${entry}")
        if(NOT name IN_LIST depended)
            list(APPEND recommends "${entry}")
        endif()
    endforeach()
    list(JOIN recommends ", " recommends)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
endif()
