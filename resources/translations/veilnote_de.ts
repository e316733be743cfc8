<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Veilnote</name>
    <message>
        <source>password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>repeat</source>
        <translation>Passwort wiederholen</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>set</source>
        <translation>Passwort festlegen</translation>
    </message>
    <message>
        <source>decrypt</source>
        <translation>Entschlüsseln</translation>
    </message>
    <message>
        <source>different passwords</source>
        <translation>Die Passwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>empty password</source>
        <translation>Das Passwort darf nicht leer sein.</translation>
    </message>
    <message>
        <source>unexpected error</source>
        <translation>Etwas Unerwartetes ist schiefgegangen; nichts wurde geändert.</translation>
    </message>
    <message>
        <source>file version too old</source>
        <translation>Diese Datei wurde von einer alten Version geschrieben, die diese nicht mehr liest, oder sie ist kein Veilnote-Dokument.</translation>
    </message>
    <message>
        <source>file version too new</source>
        <translation>Diese Datei ist kein Veilnote-Dokument, oder sie wurde von einer neueren Version geschrieben, und kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>wrong password or file corrupted</source>
        <translation>Falsches Passwort, oder die Datei ist beschädigt.</translation>
    </message>
    <message>
        <source>editor disabled</source>
        <translation>Dieses Dokument bleibt gesperrt. Schließen Sie das Fenster und öffnen Sie die Datei erneut, um es zu entsperren.</translation>
    </message>
    <message>
        <source>type to app</source>
        <translation>Markierung in das vorige Programm tippen</translation>
    </message>
    <message>
        <source>type plus tab</source>
        <translation>Markierung in den Browser tippen, dann Tab drücken</translation>
    </message>
    <message>
        <source>type plus return</source>
        <translation>Markierung in den Browser tippen, dann Eingabe drücken</translation>
    </message>
    <message>
        <source>tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>encrypt file</source>
        <translation>Datei verschlüsseln…</translation>
    </message>
    <message>
        <source>decrypt file</source>
        <translation>Datei entschlüsseln…</translation>
    </message>
    <message>
        <source>file menu</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>edit menu</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>new document</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>open document</source>
        <translation>Ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>save document</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>save document as</source>
        <translation>Speichern &amp;unter…</translation>
    </message>
    <message>
        <source>close window</source>
        <translation>Schl&amp;ießen</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>redo</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>cut</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>paste</source>
        <translation>E&amp;infügen</translation>
    </message>
    <message>
        <source>select all</source>
        <translation>Alles aus&amp;wählen</translation>
    </message>
    <message>
        <source>untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>veilnote documents</source>
        <translation>Veilnote-Dokumente</translation>
    </message>
    <message>
        <source>all files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>document could not be opened</source>
        <translation>Das Dokument konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>document could not be saved</source>
        <translation>Das Dokument konnte nicht gespeichert werden. Ihr Text ist im Fenster noch offen; versuchen Sie es erneut oder speichern Sie ihn an anderer Stelle.</translation>
    </message>
    <message>
        <source>save changes</source>
        <translation>Möchten Sie die Änderungen an diesem Dokument speichern?</translation>
    </message>
    <message>
        <source>encrypt</source>
        <translation>Verschlüsseln</translation>
    </message>
    <message>
        <source>file has no extension</source>
        <translation>Dieser Dateiname hat keine Endung, die entschlüsselte Datei würde ihn also ersetzen. Benennen Sie ihn zuerst so um, dass er auf .sdat endet.</translation>
    </message>
    <message>
        <source>output would replace input</source>
        <translation>Das Ergebnis würde die gewählte Datei selbst ersetzen; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>encrypted files</source>
        <translation>Verschlüsselte Dateien</translation>
    </message>
    <message>
        <source>nothing selected to type</source>
        <translation>Es ist nichts markiert, daher wurde kein Text getippt.</translation>
    </message>
    <message>
        <source>no previous application to type into</source>
        <translation>Es war noch kein anderes Programm aktiv: Wechseln Sie zu dem, in das getippt werden soll, und dann hierher zurück.</translation>
    </message>
    <message>
        <source>application did not come to the front</source>
        <translation>Das andere Programm kam nicht rechtzeitig in den Vordergrund, daher wurde nichts getippt.</translation>
    </message>
    <message>
        <source>no browser running</source>
        <translation>Es läuft kein Browser (Google Chrome, Firefox oder Chromium), daher wurde nichts getippt.</translation>
    </message>
    <message>
        <source>unlock %1</source>
        <translation>%1 entsperren</translation>
    </message>
    <message>
        <source>set a password for %1</source>
        <translation>Passwort für %1 festlegen</translation>
    </message>
    <message>
        <source>lock</source>
        <translation>&amp;Sperren</translation>
    </message>
    <message>
        <source>unlock</source>
        <translation>&amp;Entsperren…</translation>
    </message>
    <message>
        <source>document locked</source>
        <translation>Dieses Dokument ist gesperrt. Sein Text bleibt unter seinem Passwort versiegelt, bis Sie es entsperren (Datei → Entsperren…).</translation>
    </message>
    <message>
        <source>document could not be locked</source>
        <translation>Das Dokument konnte nicht gesperrt werden: Sein Text ließ sich nicht verschlüsseln. Es bleibt offen.</translation>
    </message>
    <message>
        <source>new password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>view menu</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>type menu</source>
        <translation>&amp;Tippen</translation>
    </message>
    <message>
        <source>open recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>keep recent list</source>
        <translation>Liste &amp;führen</translation>
    </message>
    <message>
        <source>clear recent list</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>change password</source>
        <translation>Passwort än&amp;dern…</translation>
    </message>
    <message>
        <source>change the password of %1</source>
        <translation>Passwort von %1 ändern</translation>
    </message>
    <message>
        <source>compatible with older versions</source>
        <translation>Mit älteren Versionen kompatibel (Format 5)</translation>
    </message>
    <message>
        <source>find text</source>
        <translation>&amp;Suchen…</translation>
    </message>
    <message>
        <source>find next</source>
        <translation>&amp;Weitersuchen</translation>
    </message>
    <message>
        <source>find previous</source>
        <translation>Rück&amp;wärts suchen</translation>
    </message>
    <message>
        <source>replace text</source>
        <translation>&amp;Ersetzen…</translation>
    </message>
    <message>
        <source>go to line</source>
        <translation>Gehe zu &amp;Zeile…</translation>
    </message>
    <message>
        <source>line number of %1</source>
        <translation>Zeile (1 bis %1):</translation>
    </message>
    <message>
        <source>word wrap</source>
        <translation>&amp;Zeilenumbruch</translation>
    </message>
    <message>
        <source>zoom in</source>
        <translation>&amp;Vergrößern</translation>
    </message>
    <message>
        <source>zoom out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>reset zoom</source>
        <translation>&amp;Originalgröße</translation>
    </message>
    <message>
        <source>choose font</source>
        <translation>&amp;Schrift…</translation>
    </message>
    <message>
        <source>line %1, column %2</source>
        <translation>Z. %1, Sp. %2</translation>
    </message>
    <message>
        <source>changed on disk</source>
        <translation>Dieses Dokument wurde von einem anderen Programm geändert, seit es geöffnet oder gespeichert wurde.</translation>
    </message>
    <message>
        <source>changed on disk detail</source>
        <translation>Wenn Sie hier speichern, ersetzen Ihre Änderungen die anderen. Speichern Sie an anderer Stelle, um beide zu behalten.</translation>
    </message>
    <message>
        <source>overwrite</source>
        <translation>&amp;Überschreiben</translation>
    </message>
    <message>
        <source>save elsewhere</source>
        <translation>&amp;An anderer Stelle speichern…</translation>
    </message>
    <message>
        <source>replace existing %1</source>
        <translation>„%1“ ist schon vorhanden. Ersetzen?</translation>
    </message>
    <message>
        <source>replace file</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>match case</source>
        <translation>&amp;Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>whole words</source>
        <translation>Nur ganze &amp;Wörter</translation>
    </message>
    <message>
        <source>find placeholder</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>replace with</source>
        <translation>Ersetzen durch</translation>
    </message>
    <message>
        <source>close find bar</source>
        <translation>Suchleiste schließen</translation>
    </message>
    <message>
        <source>replace once</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>replace all</source>
        <translation>&amp;Alle ersetzen</translation>
    </message>
    <message>
        <source>search wrapped</source>
        <translation>Die Suche wurde am anderen Ende des Dokuments fortgesetzt.</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>Nicht gefunden.</translation>
    </message>
    <message>
        <source>replaced %1</source>
        <translation>%1 ersetzt.</translation>
    </message>
    <message>
        <source>written to %1</source>
        <translation>Geschrieben nach %1</translation>
    </message>
    <message>
        <source>checking the password</source>
        <translation>Das Passwort wird geprüft …</translation>
    </message>
    <message>
        <source>%1 percent, %2 seconds left</source>
        <translation>%1 % – noch etwa %2 s</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 → %2</translation>
    </message>
    <message>
        <source>go to line title</source>
        <translation>Gehe zu Zeile</translation>
    </message>
    <message>
        <source>desktop cannot pick the browser</source>
        <translation>Diese Arbeitsumgebung lässt Veilnote den Browser nicht wählen. Wechseln Sie zum Browser, kommen Sie zurück und nutzen Sie stattdessen „Markierung in das vorige Programm tippen“.</translation>
    </message>
    <message>
        <source>typing needs an X11 display</source>
        <translation>Das Tippen in andere Programme braucht eine X11-Anzeige.</translation>
    </message>
    <message>
        <source>typing needs the Wayland compositor</source>
        <translation>Das Tippen in andere Programme braucht den Wayland-Compositor.</translation>
    </message>
    <message>
        <source>typing needs the XTEST extension</source>
        <translation>Das Tippen in andere Programme braucht die XTEST-Erweiterung des X-Servers.</translation>
    </message>
    <message>
        <source>no way to type on this Wayland desktop</source>
        <translation>Diese Wayland-Arbeitsumgebung bietet keinen Weg, in andere Programme zu tippen: weder eine virtuelle Tastatur (sway und andere wlroots-Compositoren) noch das Fernsteuerungsportal (KDE Plasma, GNOME).</translation>
    </message>
    <message>
        <source>desktop refused typing</source>
        <translation>Die Arbeitsumgebung hat Veilnote das Tippen in andere Programme nicht erlaubt.</translation>
    </message>
    <message>
        <source>another application</source>
        <translation>ein anderes Programm</translation>
    </message>
    <message>
        <source>cannot type characters %1</source>
        <translation>Nicht auf der Tastaturbelegung: %1. Nichts wurde getippt: Die Arbeitsumgebung tippt nur die Zeichen der aktuellen Belegung.</translation>
    </message>
    <message>
        <source>modifier keys still held</source>
        <translation>Nichts wurde getippt: Eine Umschalttaste (Strg, Umschalt, Alt oder Super) war noch gedrückt. Lassen Sie die Tasten des Kürzels los und tippen Sie erneut.</translation>
    </message>
    <message>
        <source>typing allowed until quit</source>
        <translation>Die Arbeitsumgebung erlaubt Veilnote das Tippen, bis Veilnote beendet wird; nach dem nächsten Start fragt sie womöglich erneut.</translation>
    </message>
    <message>
        <source>no password yet</source>
        <translation>Dieses neue Dokument hat kein Passwort, daher kann nichts davon gespeichert werden. Datei → Passwort festlegen… gibt ihm eines und eine leere Seite zum Schreiben.</translation>
    </message>
    <message>
        <source>set password menu</source>
        <translation>Passwort festlegen…</translation>
    </message>
    <message>
        <source>password changed on disk</source>
        <translation>Ein anderes Programm hat dieses Dokument geändert, seit es geöffnet oder gespeichert wurde, und es lässt sich nicht mehr mit dem Passwort dieses Dokuments öffnen: Sein Passwort wurde womöglich geändert.</translation>
    </message>
    <message>
        <source>password maybe changed on disk</source>
        <translation>Ein anderes Programm hat dieses Dokument geändert, seit es geöffnet oder gespeichert wurde, und womöglich auch sein Passwort: Ein gesperrtes Dokument kann das nicht prüfen.</translation>
    </message>
    <message>
        <source>password changed on disk detail</source>
        <translation>Mit dem Passwort dieses Dokuments darüber zu speichern, brächte das frühere Passwort zurück. Speichern Sie mit dem Passwort, das die Datei jetzt hat, oder behalten Sie das Passwort dieses Dokuments nur, wenn Sie das wollen.</translation>
    </message>
    <message>
        <source>use its password</source>
        <translation>&amp;Dessen Passwort verwenden…</translation>
    </message>
    <message>
        <source>keep my password</source>
        <translation>Passwort dieses Dokuments &amp;behalten</translation>
    </message>
    <message>
        <source>password on disk</source>
        <translation>Das Passwort, das die Datei jetzt hat:</translation>
    </message>
    <message>
        <source>not text</source>
        <translation>Diese Datei enthält keinen Text: Sie wurde aus einer anderen Art von Datei verschlüsselt. veilnote-cli decrypt gibt diese Datei zurück.</translation>
    </message>
    <message>
        <source>current password</source>
        <translation>Aktuelles Passwort</translation>
    </message>
    <message>
        <source>choose file to encrypt</source>
        <translation>Zu verschlüsselnde Datei wählen</translation>
    </message>
    <message>
        <source>choose file to decrypt</source>
        <translation>Zu entschlüsselnde Datei wählen</translation>
    </message>
    <message>
        <source>loading progress</source>
        <translation>Wird geladen … %1 %</translation>
    </message>
    <message>
        <source>unsaved changes found</source>
        <translation>Ungespeicherte Änderungen vom %1 wurden gefunden.</translation>
    </message>
    <message>
        <source>unsaved changes detail</source>
        <translation>Veilnote hat sie, verschlüsselt mit dem Passwort von %1, aufbewahrt, als es endete, ohne sie zu sichern. Stellen Sie sie wieder her oder verwerfen Sie sie endgültig.</translation>
    </message>
    <message>
        <source>restore changes</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>discard changes</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <source>recovery failed</source>
        <translation>Ungespeicherte Änderungen konnten nicht für die Wiederherstellung aufbewahrt werden: %1</translation>
    </message>
    <message>
        <source>changed on disk bar</source>
        <translation>%1 wurde auf dem Datenträger von einem anderen Programm geändert.</translation>
    </message>
    <message>
        <source>gone from disk</source>
        <translation>%1 ist nicht mehr auf dem Datenträger. Sichern schreibt die Datei wieder.</translation>
    </message>
    <message>
        <source>reload from disk</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>keep mine</source>
        <translation>&amp;Meine behalten</translation>
    </message>
    <message>
        <source>show password</source>
        <translation>Passwort anzeigen</translation>
    </message>
    <message>
        <source>hide password</source>
        <translation>Passwort verbergen</translation>
    </message>
    <message>
        <source>unlocking</source>
        <translation>Wird entsperrt …</translation>
    </message>
    <message>
        <source>setting password</source>
        <translation>Das Passwort wird gesetzt …</translation>
    </message>
    <message>
        <source>costly key %1 GiB %2 s</source>
        <translation>Dieses Dokument verlangt %1 GiB Arbeitsspeicher und etwa %2 Sekunden zum Öffnen. Trotzdem öffnen?</translation>
    </message>
    <message>
        <source>costly key detail</source>
        <translation>Dokumente, die Veilnote schreibt, brauchen 256 MiB und etwa eine Sekunde zum Öffnen. Eine Datei, die weit mehr verlangt oder mehr, als dieser Rechner hergeben kann, wurde vielleicht gemacht, um ihn auszubremsen: Öffnen Sie sie nur, wenn Sie wissen, woher sie stammt.</translation>
    </message>
    <message>
        <source>open anyway</source>
        <translation>Trotzdem ö&amp;ffnen</translation>
    </message>
    <message>
        <source>reload discards</source>
        <translation>%1 neu von der Festplatte laden? Ihre ungesicherten Änderungen werden durch die Datei ersetzt.</translation>
    </message>
    <message>
        <source>reload discards detail</source>
        <translation>Bearbeiten → Rückgängig holt Ihre Änderungen zurück.</translation>
    </message>
    <message>
        <source>reload</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>checking file on disk</source>
        <translation>Die Datei auf der Festplatte wird geprüft …</translation>
    </message>
    <message>
        <source>reloading</source>
        <translation>Wird neu geladen …</translation>
    </message>
    <message>
        <source>file not checked on disk</source>
        <translation>Ein anderes Programm hat dieses Dokument geändert, seit es geöffnet oder gespeichert wurde, und die Datei ließ sich nicht prüfen (sie ist nicht lesbar, oder ihr Schlüssel bräuchte weit mehr als der von Veilnote): Womöglich wurde auch ihr Passwort geändert.</translation>
    </message>
    <message>
        <source>unsaved changes under another password %1</source>
        <translation>Ungesicherte Änderungen vom %1 wurden gefunden, aufbewahrt unter einem anderen Passwort, als dieses Dokument jetzt hat. Das Passwort, unter dem sie aufbewahrt wurden:</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>Dafür ist nicht genug Speicher frei. Schließen Sie andere Programme und versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>document could not be encrypted</source>
        <translation>Die Daten konnten nicht verschlüsselt werden; nichts wurde geschrieben.</translation>
    </message>
    <message>
        <source>%1 not a regular file</source>
        <translation>%1 ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 gibt es nicht</translation>
    </message>
    <message>
        <source>%1 read permission denied</source>
        <translation>%1 kann nicht gelesen werden: keine Berechtigung</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1 too large for editor</source>
        <translation>%1 ist größer, als der Editor öffnet (256 MiB): veilnote-cli show gibt sie aus</translation>
    </message>
    <message>
        <source>%1 cannot be written</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>%1 changed while read</source>
        <translation>%1 hat sich beim Lesen geändert: Was geschrieben wurde, ist nicht vollständig. Versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>%1 exists already</source>
        <translation>%1 gibt es schon.</translation>
    </message>
    <message>
        <source>right password damaged after %1 KiB</source>
        <translation>Das Passwort ist richtig, aber die Datei ist beschädigt: nur ihre ersten %1 KiB Text sind unversehrt. Öffnen Sie eine Sicherungskopie, falls es eine gibt.</translation>
    </message>
    <message>
        <source>%1 leads through another user&apos;s link</source>
        <translation>%1 führt über einen symbolischen Link eines anderen Benutzers, dem nicht gefolgt wird</translation>
    </message>
    <message>
        <source>compatible with older versions detail</source>
        <translation>Jede Version von Veilnote kann es lesen, aber sein Schlüssel ist schnell erraten: nur mit einem langen Passwort verwenden.</translation>
    </message>
    <message>
        <source>repeat new password</source>
        <translation>Neues Passwort wiederholen</translation>
    </message>
    <message>
        <source>password at next save</source>
        <translation>Das neue Passwort gilt ab dem nächsten Sichern des Dokuments.</translation>
    </message>
    <message>
        <source>save button</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>discard button</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <source>cancel button</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>cli no terminal</source>
        <translation>kein Terminal, um nach dem Passwort zu fragen; verwenden Sie --password-file oder --password-fd</translation>
    </message>
    <message>
        <source>cli costly key %1 %2 GiB %3 s</source>
        <translation>%1: sein Schlüssel verlangt %2 GiB Speicher und etwa %3 Sekunden, weit mehr, als Veilnote schreibt; --allow-cost leitet ihn trotzdem ab</translation>
    </message>
    <message>
        <source>cli %1 no such file</source>
        <translation>%1: keine solche Datei</translation>
    </message>
    <message>
        <source>cli %1 not a regular file</source>
        <translation>%1: keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>cli %1 exists use force</source>
        <translation>%1 gibt es schon; --force ersetzt sie</translation>
    </message>
    <message>
        <source>cli %1 empty</source>
        <translation>%1: leer, kein Container</translation>
    </message>
    <message>
        <source>cli %1 cut short %2 bytes version %3</source>
        <translation>%1: abgeschnitten: %2 Byte, zu wenige für einen Container der Version %3</translation>
    </message>
    <message>
        <source>cli standard output</source>
        <translation>Standardausgabe</translation>
    </message>
    <message>
        <source>cli %1 needs a descriptor number</source>
        <translation>%1 braucht eine Deskriptornummer</translation>
    </message>
    <message>
        <source>cli %1 see help</source>
        <translation>%1 (siehe --help)</translation>
    </message>
    <message>
        <source>cli missing command</source>
        <translation>Befehl fehlt (siehe --help)</translation>
    </message>
    <message>
        <source>cli expected a command and one file</source>
        <translation>erwartet werden ein Befehl und eine Datei (siehe --help)</translation>
    </message>
    <message>
        <source>cli unknown command %1</source>
        <translation>unbekannter Befehl „%1“ (siehe --help)</translation>
    </message>
    <message>
        <source>cli password file or descriptor</source>
        <translation>entweder --password-file oder --password-fd angeben, nicht beide</translation>
    </message>
    <message>
        <source>cli new password file or descriptor</source>
        <translation>entweder --new-password-file oder --new-password-fd angeben, nicht beide</translation>
    </message>
    <message>
        <source>cli new password for passwd only</source>
        <translation>ein neues Passwort gibt es nur für passwd</translation>
    </message>
    <message>
        <source>cli %1 writes no output</source>
        <translation>%1 schreibt keine Ausgabedatei; -o gilt hier nicht</translation>
    </message>
    <message>
        <source>cli format for encrypt and passwd only</source>
        <translation>--format gilt nur für encrypt und passwd</translation>
    </message>
    <message>
        <source>cli format is 5 or 6</source>
        <translation>--format ist 5 oder 6</translation>
    </message>
    <message>
        <source>cli allow cost for reading only</source>
        <translation>--allow-cost gilt nur für decrypt, show und passwd</translation>
    </message>
    <message>
        <source>cli info reads no password</source>
        <translation>info liest kein Passwort und schreibt keine Ausgabedatei</translation>
    </message>
    <message>
        <source>cli %1 password holds NUL</source>
        <translation>%1: das Passwort enthält ein NUL-Byte</translation>
    </message>
    <message>
        <source>cli %1 password not UTF-8</source>
        <translation>%1: das Passwort ist kein UTF-8-Text</translation>
    </message>
    <message>
        <source>cli %1 password longer than %2 MiB</source>
        <translation>%1: das Passwort ist länger als %2 MiB</translation>
    </message>
    <message>
        <source>cli terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>cli descriptor %1</source>
        <translation>Deskriptor %1</translation>
    </message>
    <message>
        <source>%1 is a link to nothing</source>
        <translation>%1 ist ein symbolischer Link ins Leere; durch ihn wird keine Datei angelegt</translation>
    </message>
    <message>
        <source>%1 replaced while opened</source>
        <translation>%1 wurde beim Öffnen ersetzt; nichts wurde geschrieben</translation>
    </message>
    <message>
        <source>%1 not a private folder of the user&apos;s own</source>
        <translation>%1 ist kein privater Ordner von Ihnen, daher wird dort nichts abgelegt</translation>
    </message>
    <message>
        <source>keys may have repeated</source>
        <translation>Die Arbeitsumgebung hat die Tasten zu langsam angenommen; eine Taste wurde womöglich wiederholt. Prüfen Sie, was getippt wurde.</translation>
    </message>
    <message>
        <source>original format document</source>
        <translation>Dieses Dokument hat das ursprüngliche Format, dessen Schlüssel schnell erraten ist.</translation>
    </message>
    <message>
        <source>original format file</source>
        <translation>Diese Datei hat das ursprüngliche Format, dessen Schlüssel schnell erraten ist.</translation>
    </message>
    <message>
        <source>upgrade to format 6</source>
        <translation>Auf Format 6 &amp;umstellen</translation>
    </message>
    <message>
        <source>not now</source>
        <translation>&amp;Nicht jetzt</translation>
    </message>
    <message>
        <source>upgrading format</source>
        <translation>Wird auf Format 6 umgestellt…</translation>
    </message>
    <message>
        <source>format 6 at next save</source>
        <translation>Das Dokument wird ab dem nächsten Speichern im Format 6 geschrieben.</translation>
    </message>
    <message>
        <source>about a second</source>
        <translation>etwa einer Sekunde</translation>
    </message>
    <message>
        <source>about %1 seconds</source>
        <translation>etwa %1 Sekunden</translation>
    </message>
    <message>
        <source>about a minute</source>
        <translation>etwa einer Minute</translation>
    </message>
    <message>
        <source>about %1 minutes</source>
        <translation>etwa %1 Minuten</translation>
    </message>
    <message>
        <source>about an hour</source>
        <translation>etwa einer Stunde</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>etwa %1 Stunden</translation>
    </message>
    <message>
        <source>about a day</source>
        <translation>etwa einem Tag</translation>
    </message>
    <message>
        <source>about %1 days</source>
        <translation>etwa %1 Tagen</translation>
    </message>
    <message>
        <source>about a month</source>
        <translation>etwa einem Monat</translation>
    </message>
    <message>
        <source>about %1 months</source>
        <translation>etwa %1 Monaten</translation>
    </message>
    <message>
        <source>about a year</source>
        <translation>etwa einem Jahr</translation>
    </message>
    <message>
        <source>about %1 years</source>
        <translation>etwa %1 Jahren</translation>
    </message>
    <message>
        <source>less than a second</source>
        <translation>weniger als einer Sekunde</translation>
    </message>
    <message>
        <source>more than a million years</source>
        <translation>mehr als einer Million Jahren</translation>
    </message>
    <message>
        <source>strength top ten</source>
        <translation>Das ist eines der zehn häufigsten Passwörter.</translation>
    </message>
    <message>
        <source>strength top hundred</source>
        <translation>Das ist eines der hundert häufigsten Passwörter.</translation>
    </message>
    <message>
        <source>strength common password</source>
        <translation>Das ist ein häufiges Passwort oder kommt einem sehr nahe.</translation>
    </message>
    <message>
        <source>strength keyboard pattern</source>
        <translation>Nebeneinanderliegende Tasten gehören zum Ersten, was ausprobiert wird.</translation>
    </message>
    <message>
        <source>strength repeats</source>
        <translation>Wiederholte Zeichen und Wörter sind schnell erraten.</translation>
    </message>
    <message>
        <source>strength sequence</source>
        <translation>Folgen wie abc oder 4321 sind schnell erraten.</translation>
    </message>
    <message>
        <source>strength dates</source>
        <translation>Daten und Jahreszahlen sind schnell erraten.</translation>
    </message>
    <message>
        <source>guessed in %1 by a graphics card</source>
        <translation>Eine Grafikkarte könnte es in %1 erraten.</translation>
    </message>
    <message>
        <source>cli weak password %1</source>
        <translation>schwaches Passwort: es könnte in %1 erraten werden.</translation>
    </message>
    <message>
        <source>cli password of %1</source>
        <translation>Passwort von %1</translation>
    </message>
    <message>
        <source>cli diff takes two documents</source>
        <translation>diff erwartet zwei Dokumente, OLD und NEW (siehe --help)</translation>
    </message>
    <message>
        <source>cli merge takes three documents</source>
        <translation>merge erwartet drei Dokumente, BASE, MINE und THEIRS (siehe --help)</translation>
    </message>
    <message>
        <source>cli merge writes over mine</source>
        <translation>merge schreibt sein Ergebnis über MINE; -o gilt hier nicht</translation>
    </message>
    <message>
        <source>cli %1 too large to compare</source>
        <translation>%1 ist größer, als diff und merge nehmen (256 MiB, so viel wie der Editor öffnet)</translation>
    </message>
    <message>
        <source>cli %1 no conflict copies</source>
        <translation>%1: keine Konfliktkopien gefunden</translation>
    </message>
    <message>
        <source>cli conflicts only lists</source>
        <translation>conflicts listet nur auf: es liest kein Passwort und schreibt keine Ausgabedatei</translation>
    </message>
    <message>
        <source>merge versions</source>
        <translation>Fassungen zusammenführen</translation>
    </message>
    <message>
        <source>compare versions</source>
        <translation>Fassungen vergleichen</translation>
    </message>
    <message>
        <source>this document</source>
        <translation>Dieses Dokument</translation>
    </message>
    <message>
        <source>comparing versions</source>
        <translation>Wird verglichen …</translation>
    </message>
    <message>
        <source>differences list</source>
        <translation>&amp;Unterschiede</translation>
    </message>
    <message>
        <source>line %1 changed here</source>
        <translation>Zeile %1, hier geändert</translation>
    </message>
    <message>
        <source>line %1 changed there</source>
        <translation>Zeile %1, dort geändert</translation>
    </message>
    <message>
        <source>line %1 changed on both</source>
        <translation>Zeile %1, auf beiden Seiten geändert</translation>
    </message>
    <message>
        <source>line %1 differs</source>
        <translation>Zeile %1, verschieden</translation>
    </message>
    <message>
        <source>hunk %1 as %2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>undecided</source>
        <translation>noch offen</translation>
    </message>
    <message>
        <source>mine taken</source>
        <translation>diese übernommen</translation>
    </message>
    <message>
        <source>theirs taken</source>
        <translation>andere übernommen</translation>
    </message>
    <message>
        <source>both taken</source>
        <translation>beide übernommen</translation>
    </message>
    <message>
        <source>edited by hand</source>
        <translation>bearbeitet</translation>
    </message>
    <message>
        <source>taken %1 from mine %2 from theirs</source>
        <translation>Ohne Rückfrage übernommen: %1 aus diesem Dokument, %2 aus dem anderen.</translation>
    </message>
    <message>
        <source>no common ancestor</source>
        <translation>Es gibt keine frühere Fassung, aus der beide stammen, daher lässt sich nicht sagen, welche Seite was geändert hat: Jeder Unterschied ist ein Konflikt.</translation>
    </message>
    <message>
        <source>clashes left %1 of %2</source>
        <translation>Noch zu entscheidende Konflikte: %1 von %2.</translation>
    </message>
    <message>
        <source>clashes decided</source>
        <translation>Alle Konflikte sind entschieden.</translation>
    </message>
    <message>
        <source>no clashes</source>
        <translation>Es gibt keine Konflikte.</translation>
    </message>
    <message>
        <source>differences count %1</source>
        <translation>Abschnitte mit Unterschieden: %1.</translation>
    </message>
    <message>
        <source>same text</source>
        <translation>Beide Fassungen enthalten denselben Text.</translation>
    </message>
    <message>
        <source>lines shown in part</source>
        <translation>Diese Zeilen sind lang: Nur ihr Anfang wird gezeigt.</translation>
    </message>
    <message>
        <source>result too long</source>
        <translation>Zu lang, um es hier zu bearbeiten: Übernehmen Sie eine Seite und bearbeiten Sie das Dokument nach dem Zusammenführen.</translation>
    </message>
    <message>
        <source>merge result</source>
        <translation>&amp;Ergebnis</translation>
    </message>
    <message>
        <source>merge result placeholder</source>
        <translation>Übernehmen Sie eine Seite oder schreiben Sie, was aus diesem Abschnitt wird.</translation>
    </message>
    <message>
        <source>take mine</source>
        <translation>&amp;Diese übernehmen</translation>
    </message>
    <message>
        <source>take theirs</source>
        <translation>Ande&amp;re übernehmen</translation>
    </message>
    <message>
        <source>take both</source>
        <translation>&amp;Beide übernehmen</translation>
    </message>
    <message>
        <source>next clash</source>
        <translation>&amp;Nächster Konflikt</translation>
    </message>
    <message>
        <source>previous clash</source>
        <translation>&amp;Vorheriger Konflikt</translation>
    </message>
    <message>
        <source>next difference</source>
        <translation>&amp;Nächster Unterschied</translation>
    </message>
    <message>
        <source>previous difference</source>
        <translation>&amp;Vorheriger Unterschied</translation>
    </message>
    <message>
        <source>%1 with shortcut %2</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>merge button</source>
        <translation>&amp;Zusammenführen</translation>
    </message>
    <message>
        <source>remove the copy</source>
        <translation>Kopie &amp;entfernen</translation>
    </message>
    <message>
        <source>saved versions of %1</source>
        <translation>Gespeicherte Fassungen von %1</translation>
    </message>
    <message>
        <source>saved versions list</source>
        <translation>&amp;Gespeicherte Fassungen</translation>
    </message>
    <message>
        <source>version kept %1 size %2</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>looking for versions</source>
        <translation>Gespeicherte Fassungen werden gesucht …</translation>
    </message>
    <message>
        <source>no saved versions</source>
        <translation>Von diesem Dokument sind noch keine Fassungen aufbewahrt: Jedes Speichern bewahrt die auf, die es ersetzt.</translation>
    </message>
    <message>
        <source>opening version</source>
        <translation>Diese Fassung wird geöffnet …</translation>
    </message>
    <message>
        <source>version text</source>
        <translation>Text der gewählten Fassung</translation>
    </message>
    <message>
        <source>version shown in part</source>
        <translation>Diese Fassung ist lang: Hier wird nur ihr Anfang gezeigt. Wiederherstellen und Vergleichen nehmen sie ganz.</translation>
    </message>
    <message>
        <source>version not opened %1</source>
        <translation>Diese Fassung ließ sich nicht öffnen. %1</translation>
    </message>
    <message>
        <source>version password title</source>
        <translation>Gespeicherte Fassung öffnen</translation>
    </message>
    <message>
        <source>version of %1 kept %2 other password</source>
        <translation>Die Fassung von %1 vom %2 lässt sich nicht mit dem Passwort des Dokuments öffnen. Geben Sie das Passwort ein, mit dem sie gespeichert wurde.</translation>
    </message>
    <message>
        <source>version needs its password</source>
        <translation>Diese Fassung wurde unter einem anderen Passwort gespeichert.</translation>
    </message>
    <message>
        <source>enter its password</source>
        <translation>&amp;Passwort der Fassung eingeben…</translation>
    </message>
    <message>
        <source>compare with current</source>
        <translation>Mit aktuellem Text &amp;vergleichen…</translation>
    </message>
    <message>
        <source>restore version</source>
        <translation>Diese Fassung &amp;wiederherstellen</translation>
    </message>
    <message>
        <source>version saved %1</source>
        <translation>Gespeichert am %1</translation>
    </message>
    <message>
        <source>current text</source>
        <translation>Der aktuelle Text</translation>
    </message>
    <message>
        <source>compare with disk</source>
        <translation>Vergleichen…</translation>
    </message>
    <message>
        <source>version on disk</source>
        <translation>Auf dem Datenträger</translation>
    </message>
    <message>
        <source>conflict copy %1 %2</source>
        <translation>Eine andere Kopie dieses Dokuments wurde zur selben Zeit anderswo gespeichert (ein Synchronisationskonflikt): %1, %2.</translation>
    </message>
    <message>
        <source>compare and merge</source>
        <translation>Vergleichen und zusammenführen…</translation>
    </message>
    <message>
        <source>conflict later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>copy password %1</source>
        <translation>Die Kopie %1 lässt sich mit dem Passwort dieses Dokuments nicht öffnen. Geben Sie das Passwort ein, mit dem sie gespeichert wurde:</translation>
    </message>
    <message>
        <source>merged copy goes on save %1</source>
        <translation>Mit %1 zusammengeführt. Sobald das Dokument gespeichert ist, kommt die Kopie in den Papierkorb.</translation>
    </message>
    <message>
        <source>copy trashed %1</source>
        <translation>Die Kopie %1 wurde in den Papierkorb verschoben.</translation>
    </message>
    <message>
        <source>copy not trashed %1</source>
        <translation>Die Kopie %1 ließ sich nicht in den Papierkorb verschieben und bleibt deshalb neben dem Dokument.</translation>
    </message>
    <message>
        <source>copy changed since merge %1</source>
        <translation>Die Kopie %1 hat sich nach dem Zusammenführen geändert und bleibt deshalb neben dem Dokument.</translation>
    </message>
    <message>
        <source>version not kept %1</source>
        <translation>Die Version, die dieses Speichern ersetzt hat, konnte nicht im Verlauf aufbewahrt werden: %1</translation>
    </message>
    <message>
        <source>keeping version</source>
        <translation>Die Version, die dieses Speichern ersetzt, wird aufbewahrt …</translation>
    </message>
    <message>
        <source>history menu</source>
        <translation>&amp;Versionsverlauf…</translation>
    </message>
    <message>
        <source>version restored</source>
        <translation>Die gespeicherte Version steht anstelle des Textes; Rückgängig nimmt das zurück.</translation>
    </message>
</context>
</TS>
