# What each fuzz target links.
target_link_libraries(user_defaults_fuzz PRIVATE platform)
