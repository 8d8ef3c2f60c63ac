zd_add_fuzz_target(find SOURCES find.cpp LIBS zd_finder zd_builder zd_settings zd_platform)
