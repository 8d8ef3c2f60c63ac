zd_add_fuzz_target(settings SOURCES settings.cpp LIBS zd_settings zd_platform)
