# Sources of the issue road in invdesk_invoice.
target_sources(invdesk_invoice PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/invoicerecord.h ${CMAKE_CURRENT_LIST_DIR}/invoicerecord.cpp
    ${CMAKE_CURRENT_LIST_DIR}/issueroad.h ${CMAKE_CURRENT_LIST_DIR}/issueroad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/issuesupport.h ${CMAKE_CURRENT_LIST_DIR}/issuesupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/issuewindows.h ${CMAKE_CURRENT_LIST_DIR}/issuewindows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/issuezckp.h ${CMAKE_CURRENT_LIST_DIR}/issuezckp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recovery.h ${CMAKE_CURRENT_LIST_DIR}/recovery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recoverywindow.h ${CMAKE_CURRENT_LIST_DIR}/recoverywindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tfrmtpkp.h ${CMAKE_CURRENT_LIST_DIR}/tfrmtpkp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tfrmfpkj.h ${CMAKE_CURRENT_LIST_DIR}/tfrmfpkj.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tfrmfpff.h ${CMAKE_CURRENT_LIST_DIR}/tfrmfpff.cpp
)
