zd_add_fuzz_target(merge SOURCES merge.cpp LIBS zd_builder zd_scanner zd_settings zd_platform)
