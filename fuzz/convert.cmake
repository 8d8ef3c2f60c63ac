zd_add_fuzz_target(convert SOURCES convert.cpp LIBS zd_converter zd_finder zd_builder zd_settings zd_platform)
