zd_add_fuzz_target(concordance SOURCES concordance.cpp LIBS zd_builder zd_settings zd_platform)
