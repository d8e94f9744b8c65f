# Sample output in the documentation shows paths a user would see
# (build/modules/Zelvar.so), never the folders of the machine it was made
# on. Run with -DROOT=<source folder>; names each file and line found.
file(GLOB documents ${ROOT}/README.md ${ROOT}/docs/*.md
                    ${ROOT}/packaging/windows/*.txt)
set(found "")
foreach(document ${documents})
  file(STRINGS ${document} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "(^|[ '\"(=])/(work|home|Users|root|mnt)/" OR
       line MATCHES "[A-Za-z]:\\\\Users\\\\")
      file(RELATIVE_PATH name ${ROOT} ${document})
      string(APPEND found "${name}:${number}: a machine's own path: ${line}\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "${found}")
endif()
