# The manual pages: man/NAME.SECTION.scd turned into roff by scdoc (and scdoc_tidy.awk) and
# gzipped, as Debian ships them, into BUILD/man; cmake/install.cmake installs them, the install
# check lints them.
set(ZD_MAN_PAGES
    zdbuild.1 zdtally.1 zdconv.1 zdunload.1 zdload.1 zdimport.1 zdfind.1
    zandore.def.5 conbooks.txt.5 conword.xcl.5 zandore-concordance.5 zandore-booktext.5
    zandore-original.5 zandore-strongs.5)
set(ZD_MAN_DIR ${CMAKE_BINARY_DIR}/man)

if(ZD_MANPAGES)
    find_program(ZD_SCDOC scdoc REQUIRED)
    find_program(ZD_GZIP gzip REQUIRED)
    # The date in the pages' footer: the last commit's, so that a rebuild gives the same bytes.
    find_package(Git QUIET)
    set(ZD_MAN_EPOCH "")
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE ZD_MAN_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                        ERROR_QUIET)
    endif()
    if(ZD_MAN_EPOCH STREQUAL "")
        string(TIMESTAMP ZD_MAN_EPOCH "%s" UTC)
    endif()

    # Made now: Ninja makes a command's working folder before running it, Make does not.
    file(MAKE_DIRECTORY ${ZD_MAN_DIR})
    set(tidy ${PROJECT_SOURCE_DIR}/cmake/scdoc_tidy.awk)
    set(outputs)
    foreach(page IN LISTS ZD_MAN_PAGES)
        set(source ${PROJECT_SOURCE_DIR}/man/${page}.scd)
        add_custom_command(
            OUTPUT ${ZD_MAN_DIR}/${page} ${ZD_MAN_DIR}/${page}.gz
            COMMAND sh -c "SOURCE_DATE_EPOCH=${ZD_MAN_EPOCH} '${ZD_SCDOC}' <'${source}' >'${page}.scdoc'"
            COMMAND sh -c "awk -f '${tidy}' '${page}.scdoc' >'${page}'"
            COMMAND sh -c "'${ZD_GZIP}' -n -9 -c '${page}' >'${page}.gz'"
            WORKING_DIRECTORY ${ZD_MAN_DIR}
            DEPENDS ${source} ${tidy}
            COMMENT "Manual page ${page}"
            VERBATIM)
        list(APPEND outputs ${ZD_MAN_DIR}/${page}.gz)
    endforeach()
    add_custom_target(manpages ALL DEPENDS ${outputs})
endif()
