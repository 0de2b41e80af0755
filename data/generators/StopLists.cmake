# Exclusion lists for languages besides English (Dict/German.exc, ...), made
# from the Snowball stop word lists of Lingua::StopWords (Debian:
# liblingua-stopwords-perl) when the program is built. English keeps the
# program's own Dict/Default.exc.
find_program(PERL_PROGRAM perl)
set(have_stop_words FALSE)
if(PERL_PROGRAM)
  execute_process(COMMAND ${PERL_PROGRAM} -MLingua::StopWords -e 1 RESULT_VARIABLE perl_status
                  OUTPUT_QUIET ERROR_QUIET)
  if(perl_status EQUAL 0)
    set(have_stop_words TRUE)
  endif()
endif()
if(NOT have_stop_words)
  message(WARNING "Lingua::StopWords (package liblingua-stopwords-perl) not found: "
                  "the exclusion lists of other languages are not made")
else()
  add_executable(lexitrak-stopgen ${CMAKE_CURRENT_LIST_DIR}/stopgen.cpp)
  target_link_libraries(lexitrak-stopgen PRIVATE lexitrak_engine)
  set(stop_lists)
  foreach(pair da:Danish de:German es:Spanish fi:Finnish fr:French hu:Hungarian id:Indonesian it:Italian
               nl:Dutch no:Norwegian pt:Portuguese ro:Romanian ru:Russian sv:Swedish)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 code)
    list(GET pair 1 language)
    set(words ${CMAKE_CURRENT_BINARY_DIR}/stopwords-${code}.txt)
    set(list ${LEXITRAK_PROGRAM_DIR}/Dict/${language}.exc)
    add_custom_command(OUTPUT ${list}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${LEXITRAK_PROGRAM_DIR}/Dict
      COMMAND ${PERL_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/stopwords.pl ${code} > ${words}
      COMMAND $<TARGET_FILE:lexitrak-stopgen> ${words} ${list}
      DEPENDS lexitrak-stopgen ${CMAKE_CURRENT_LIST_DIR}/stopwords.pl
      COMMENT "Making the ${language} exclusion list from Lingua::StopWords"
      VERBATIM)
    list(APPEND stop_lists ${list})
  endforeach()
  add_custom_target(lexitrak_stop_lists ALL DEPENDS ${stop_lists})
endif()
