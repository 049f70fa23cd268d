# The sanitizers named by TARVIK_SANITIZE, for everything the project builds and links (the checks
# must see both sides of every call). A finding stops the program: nothing recovers and carries on.
if(TARVIK_SANITIZE)
  add_compile_options(-fsanitize=${TARVIK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TARVIK_SANITIZE})
endif()
