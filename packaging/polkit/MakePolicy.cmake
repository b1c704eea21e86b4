# Writes the polkit actions of the service nvxd, one per kind of work: reading (status, ticket,
# versions), changing the comments or options, sending the ticket, and updates (download,
# install, schedule, restart). The message is the program's own text 1700 in each language of its
# text table.
#
#   cmake -DTEXTS=<folder of the texts> -DSERVICE_OUTPUT=<file> -P MakePolicy.cmake

# polkit's language tags for the text table's files; English is the untranslated message.
set(languages "de=de" "fr=fr" "es=es" "it=it" "pt=pt" "ja=ja" "zh-Hans=zh_CN" "zh-Hant=zh_TW")

function(text_1700 file result)
    file(STRINGS ${file} lines REGEX "^1700\t" ENCODING UTF-8)
    if(NOT lines)
        message(FATAL_ERROR "${file} has no text 1700")
    endif()
    list(GET lines 0 line)
    string(REGEX REPLACE "^1700\t" "" text "${line}")
    if(file MATCHES "/en\\.txt$")  # the English file names its texts: number, name, text
        string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9]*\t" "" text "${text}")
    endif()
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

text_1700(${TEXTS}/en.txt message)
set(messages "    <message>${message}</message>\n")
foreach(pair IN LISTS languages)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 file)
    list(GET pair 1 tag)
    text_1700(${TEXTS}/${file}.txt message)
    string(APPEND messages "    <message xml:lang=\"${tag}\">${message}</message>\n")
endforeach()

set(actions "")
foreach(action IN ITEMS
        "read|Read the support ticket, the machine's status and the update versions"
        "modify|Change the support ticket's comments or the connection options"
        "send|Send the support ticket to the support provider"
        "update|Download and install BIOS and diagnostics updates, schedule them and restart")
    string(REPLACE "|" ";" action "${action}")
    list(GET action 0 name)
    list(GET action 1 description)
    string(APPEND actions "  <action id=\"com.quorvan_miradex.Norvex1.${name}\">
    <description>${description}</description>
${messages}    <defaults>
      <allow_any>auth_admin</allow_any>
      <allow_inactive>auth_admin</allow_inactive>
      <allow_active>auth_admin_keep</allow_active>
    </defaults>
  </action>
")
endforeach()
file(WRITE ${SERVICE_OUTPUT} "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE policyconfig PUBLIC \"-//freedesktop//DTD PolicyKit Policy Configuration 1.0//EN\"
  \"http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd\">
<policyconfig>
  <vendor>Quorvan-Miradex</vendor>
  <icon_name>nvxwin</icon_name>
${actions}</policyconfig>
")
