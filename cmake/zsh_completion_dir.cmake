# SPDX-License-Identifier: GPL-3.0-or-later
# The folder under the data folder (share/) where zsh completions are installed for a prefix:
# Debian's zsh reads packaged completions from /usr/share/zsh/vendor-completions and a local
# install's from <prefix>/share/zsh/site-functions (/usr/local/share/zsh/site-functions), the
# folder zsh itself names for its prefix. A prefix that ends in /usr is the system's, also
# where the package is put together in a staging folder (CPack's .../usr).
function(vellicor_zsh_completion_dir prefix out)
    if(prefix MATCHES "(^|/)usr/?$")
        set(${out} "zsh/vendor-completions" PARENT_SCOPE)
    else()
        set(${out} "zsh/site-functions" PARENT_SCOPE)
    endif()
endfunction()

# As a script (cmake -DPREFIX=/usr/local -P zsh_completion_dir.cmake) it prints the folder.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vellicor_zsh_completion_dir("${PREFIX}" folder)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${folder}")
endif()
