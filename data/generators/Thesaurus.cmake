# The thesaurus file English.Ths is generated from MyThes's English thesaurus
# (Debian: mythes-en-us) by thsgen.cpp, which documents the file's layout.
find_file(MYTHES_EN_US th_en_US_v2.dat PATHS /usr/share/mythes NO_DEFAULT_PATH)
if(NOT MYTHES_EN_US)
  message(WARNING "MyThes English thesaurus (package mythes-en-us) not found: English.Ths is not generated")
else()
  add_executable(lexitrak-thsgen ${CMAKE_CURRENT_LIST_DIR}/thsgen.cpp)
  target_link_libraries(lexitrak-thsgen PRIVATE lexitrak_engine)
  add_custom_command(OUTPUT ${LEXITRAK_PROGRAM_DIR}/English.Ths
    COMMAND $<TARGET_FILE:lexitrak-thsgen> ${MYTHES_EN_US} ${LEXITRAK_PROGRAM_DIR}/English.Ths
    DEPENDS lexitrak-thsgen ${MYTHES_EN_US}
    COMMENT "Generating the thesaurus English.Ths from MyThes")
  add_custom_target(lexitrak_thesaurus ALL DEPENDS ${LEXITRAK_PROGRAM_DIR}/English.Ths)
endif()
