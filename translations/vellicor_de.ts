<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ExcludePatterns</name>
    <message>
        <source>The exclusion pattern &quot;%1&quot; is not valid: &quot;\&quot; at the end escapes nothing.</source>
        <translation>Das Ausschlussmuster „%1“ ist ungültig: „\“ am Ende maskiert nichts.</translation>
    </message>
    <message>
        <source>The exclusion pattern &quot;%1&quot; is not valid: &quot;[&quot; is not closed by &quot;]&quot;.</source>
        <translation>Das Ausschlussmuster „%1“ ist ungültig: „[“ wird nicht mit „]“ geschlossen.</translation>
    </message>
    <message>
        <source>The exclusion pattern &quot;%1&quot; is not valid: unknown character class &quot;%2&quot;.</source>
        <translation>Das Ausschlussmuster „%1“ ist ungültig: unbekannte Zeichenklasse „%2“.</translation>
    </message>
</context>
<context>
    <name>FileDialog</name>
    <message>
        <source>%1
The folder does not exist. Check the path and try again.</source>
        <translation>%1
Der Ordner existiert nicht. Prüfen Sie den Pfad und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>FileRead</name>
    <message>
        <source>The file is longer than %1 MB.</source>
        <translation>Die Datei ist größer als %1 MB.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>Es ist keine reguläre Datei.</translation>
    </message>
</context>
<context>
    <name>FileReplacement</name>
    <message>
        <source>Cannot create file</source>
        <translation>Datei kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Cannot write file</source>
        <translation>Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>No program reads from the FIFO</source>
        <translation>Kein Programm liest aus der FIFO</translation>
    </message>
</context>
<context>
    <name>FolderWalker</name>
    <message>
        <source>The folder is not in a git working tree: no .gitignore rules are applied.</source>
        <translation>Der Ordner liegt in keinem Git-Arbeitsverzeichnis: Es werden keine .gitignore-Regeln angewendet.</translation>
    </message>
    <message>
        <source>libgit2 could not be loaded: no .gitignore rules are applied.</source>
        <translation>libgit2 konnte nicht geladen werden: Es werden keine .gitignore-Regeln angewendet.</translation>
    </message>
</context>
<context>
    <name>GitIgnore</name>
    <message>
        <source>The rules in &quot;%1&quot; are not applied: %2</source>
        <translation>Die Regeln in „%1“ werden nicht angewendet: %2</translation>
    </message>
    <message>
        <source>The git repository&apos;s configuration is not read (%1): no .gitignore rules are applied.</source>
        <translation>Die Konfiguration des Git-Repositorys wird nicht gelesen (%1): Es werden keine .gitignore-Regeln angewendet.</translation>
    </message>
    <message>
        <source>The git repository could not be opened (%1): no .gitignore rules are applied.</source>
        <translation>Das Git-Repository konnte nicht geöffnet werden (%1): Es werden keine .gitignore-Regeln angewendet.</translation>
    </message>
</context>
<context>
    <name>InputCheck</name>
    <message>
        <source>The target folder is void!</source>
        <translation>Es ist kein Zielordner angegeben!</translation>
    </message>
    <message>
        <source>The target folder does not exist!</source>
        <translation>Der Zielordner existiert nicht!</translation>
    </message>
    <message>
        <source>You do not specify the file for save results!</source>
        <translation>Sie haben keine Datei für die Ergebnisse angegeben!</translation>
    </message>
    <message>
        <source>The .gitignore rules cannot be applied: the git library %1 could not be loaded (%2). Install it, or make the listing without them.</source>
        <translation>Die .gitignore-Regeln können nicht angewendet werden: Die Git-Bibliothek %1 konnte nicht geladen werden (%2). Installieren Sie sie, oder erstellen Sie die Liste ohne diese Regeln.</translation>
    </message>
</context>
<context>
    <name>PictureExport</name>
    <message>
        <source>The picture file cannot be written</source>
        <translation>Die Bilddatei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>The picture would be %1 pixels wide, but a JPEG picture can be at most %2 pixels wide.</source>
        <translation>Das Bild wäre %1 Pixel breit, ein JPEG-Bild kann aber höchstens %2 Pixel breit sein.</translation>
    </message>
    <message>
        <source>The picture would be at least %1 pixels wide, but a JPEG picture can be at most %2 pixels wide.</source>
        <translation>Das Bild wäre mindestens %1 Pixel breit, ein JPEG-Bild kann aber höchstens %2 Pixel breit sein.</translation>
    </message>
    <message>
        <source>The picture would be %1 pixels high, but a JPEG picture can be at most %2 pixels high.</source>
        <translation>Das Bild wäre %1 Pixel hoch, ein JPEG-Bild kann aber höchstens %2 Pixel hoch sein.</translation>
    </message>
    <message>
        <source>The picture would be at least %1 pixels high, but a JPEG picture can be at most %2 pixels high.</source>
        <translation>Das Bild wäre mindestens %1 Pixel hoch, ein JPEG-Bild kann aber höchstens %2 Pixel hoch sein.</translation>
    </message>
    <message>
        <source>Not enough memory to draw the picture.</source>
        <translation>Nicht genug Speicher, um das Bild zu zeichnen.</translation>
    </message>
    <message>
        <source>The resolution %1 dpi is too small for a picture.</source>
        <translation>Die Auflösung von %1 dpi ist für ein Bild zu klein.</translation>
    </message>
    <message>
        <source>Drawing a picture needs a running graphical application.</source>
        <translation>Zum Zeichnen eines Bildes wird eine laufende grafische Anwendung benötigt.</translation>
    </message>
    <message>
        <source>The file is too large for a picture.</source>
        <translation>Die Datei ist für ein Bild zu groß.</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot;: %3</source>
        <extracomment>What failed, the file&apos;s path, the system&apos;s reason.</extracomment>
        <translation>%1 „%2“: %3</translation>
    </message>
    <message>
        <source>Cannot open file</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Cannot read file</source>
        <translation>Datei kann nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>Registry</name>
    <message>
        <source>Invalid data type for &apos;%s&apos;</source>
        <translation>Ungültiger Datentyp für &apos;%s&apos;</translation>
    </message>
    <message>
        <source>Failed to get data for &apos;%s&apos;</source>
        <translation>Die Daten für &apos;%s&apos; konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%s&apos;</source>
        <translation>Die Daten für &apos;%s&apos; konnten nicht gespeichert werden</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TForm1</name>
    <message>
        <source>Add a folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Stop Confirmation</source>
        <translation>Anhalten bestätigen</translation>
    </message>
    <message>
        <source>Do you want to stop?</source>
        <translation>Möchten Sie anhalten?</translation>
    </message>
    <message>
        <source>The target folder: </source>
        <translation>Zielordner: </translation>
    </message>
    <message>
        <source>Include all subfolders</source>
        <translation>Mit allen Unterordnern</translation>
    </message>
    <message>
        <source>Only extract subfolders name</source>
        <translation>Nur Ordnernamen auflisten</translation>
    </message>
    <message>
        <source>Select a folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>The file for save results: </source>
        <translation>Datei für die Ergebnisse: </translation>
    </message>
    <message>
        <source>Open file when finished</source>
        <translation>Datei danach öffnen</translation>
    </message>
    <message>
        <source>Export as pic</source>
        <translation>Als Bild</translation>
    </message>
    <message>
        <source>In the same folder</source>
        <translation>Im selben Ordner</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Select a file</source>
        <translation>Datei wählen</translation>
    </message>
    <message>
        <source>Only extract special file</source>
        <translation>Nur bestimmte Dateien</translation>
    </message>
    <message>
        <source>File types: </source>
        <translation>Dateitypen: </translation>
    </message>
    <message>
        <source>Image files</source>
        <translation>Bilddateien</translation>
    </message>
    <message>
        <source>Media files</source>
        <translation>Mediendateien</translation>
    </message>
    <message>
        <source>Document files</source>
        <translation>Dokumente</translation>
    </message>
    <message>
        <source>Program files</source>
        <translation>Programme</translation>
    </message>
    <message>
        <source>Other types: </source>
        <translation>Weitere: </translation>
    </message>
    <message>
        <source>( Such as   txt;doc;exe. Use &apos;;&apos; to separate)  </source>
        <translation>( Z. B.   txt;doc;exe. Mit &apos;;&apos; trennen)  </translation>
    </message>
    <message>
        <source>File name: </source>
        <translation>Dateiname: </translation>
    </message>
    <message>
        <source>Use &apos;;&apos; to separate)</source>
        <translation>Mit &apos;;&apos; trennen</translation>
    </message>
    <message>
        <source>Whole words only</source>
        <translation>Nur ganze Wörter</translation>
    </message>
    <message>
        <source>Case sensitive</source>
        <translation>Groß/klein</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>File info: </source>
        <translation>Dateiinfo: </translation>
    </message>
    <message>
        <source>File size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>File date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Creation Time</source>
        <translation>Erstellung</translation>
    </message>
    <message>
        <source>Last Access Time</source>
        <translation>Letzter Zugriff</translation>
    </message>
    <message>
        <source>Last Write Time</source>
        <translation>Letzte Änderung</translation>
    </message>
    <message>
        <source>Folder mark: </source>
        <translation>Klammern: </translation>
    </message>
    <message>
        <source>[folder]</source>
        <translation>[Ordner]</translation>
    </message>
    <message>
        <source>&lt;folder&gt;</source>
        <translation>&lt;Ordner&gt;</translation>
    </message>
    <message>
        <source>{folder}</source>
        <translation>{Ordner}</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>More: </source>
        <translation>Mehr: </translation>
    </message>
    <message>
        <source>Include folder info details</source>
        <translation>Ordnerangaben einbeziehen</translation>
    </message>
    <message>
        <source>Include IE web files folder</source>
        <translation>IE-Webdateiordner einbeziehen</translation>
    </message>
    <message>
        <source>Exclude a folder if no wanted file</source>
        <translation>Ordner ohne Treffer auslassen</translation>
    </message>
    <message>
        <source>Exclude readonly file or folder</source>
        <translation>Schreibgeschützte auslassen</translation>
    </message>
    <message>
        <source>Exclude system file or folder</source>
        <translation>Systemeinträge auslassen</translation>
    </message>
    <message>
        <source>Exclude hidden file or folder</source>
        <translation>Versteckte Einträge auslassen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>More options...</source>
        <translation>Weitere Optionen...</translation>
    </message>
    <message>
        <source>Levels, names to leave out, .gitignore, sort order</source>
        <translation>Ebenen, auszulassende Namen, .gitignore, Sortierung</translation>
    </message>
    <message>
        <source>Make</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <source>Run maker</source>
        <translation>Liste erstellen</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Webseite</translation>
    </message>
    <message>
        <source>Browse this application website</source>
        <translation>Die Webseite des Programms öffnen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Exit program</source>
        <translation>Programm beenden</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Stop making</source>
        <translation>Erstellen anhalten</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Fail to save the results! You should select another file.</source>
        <translation>Die Ergebnisse konnten nicht gespeichert werden! Bitte wählen Sie eine andere Datei.</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>File date type</source>
        <translation>Art des Dateidatums</translation>
    </message>
    <message>
        <source>Entries read: %1</source>
        <translation>Gelesene Einträge: %1</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TForm2</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TForm3</name>
    <message>
        <source>Vellicor Help</source>
        <translation>Vellicor-Hilfe</translation>
    </message>
    <message>
        <source>Firstly, click folder button to select the folder you want to 
extract filenames;</source>
        <translation>Erstens: Klicken Sie auf die Ordner-Schaltfläche und wählen Sie den Ordner, 
dessen Dateinamen Sie auflisten möchten;</translation>
    </message>
    <message>
        <source>Secondly, click file button to detemine the file you want to 
save filenames to;</source>
        <translation>Zweitens: Klicken Sie auf die Datei-Schaltfläche und bestimmen Sie die Datei, 
in der die Dateinamen gespeichert werden;</translation>
    </message>
    <message>
        <source>Thirdly, if you want special type of file, choose the 
filename type(extention part) you want to extract. Or input
extension part separated by &apos;;&apos;.</source>
        <translation>Drittens: Wenn Sie nur bestimmte Dateien wollen, wählen Sie die 
Dateitypen (Endungen), die aufgelistet werden sollen, oder geben Sie
Endungen getrennt durch &apos;;&apos; ein.</translation>
    </message>
    <message>
        <source>Fourthly, you can choose additional options.</source>
        <translation>Viertens: Sie können weitere Optionen wählen.</translation>
    </message>
    <message>
        <source>Finally, click the &apos;Make&apos; button to extract filenames of 
the folder.</source>
        <translation>Zuletzt: Klicken Sie auf &apos;Erstellen&apos;, um die Dateinamen 
des Ordners aufzulisten.</translation>
    </message>
    <message>
        <source>For more information: </source>
        <translation>Weitere Informationen: </translation>
    </message>
    <message>
        <source>Help </source>
        <translation>Hilfe </translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TForm4</name>
    <message>
        <source>Do you want to save the text?</source>
        <translation>Möchten Sie den Text speichern?</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot;. %3</source>
        <extracomment>What failed, the file&apos;s path, the system&apos;s reason.</extracomment>
        <translation>%1 „%2“. %3</translation>
    </message>
    <message>
        <source>Results Viewer</source>
        <translation>Ergebnisanzeige</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Text file(*.txt)</source>
        <translation>Textdatei (*.txt)</translation>
    </message>
    <message>
        <source>All files(*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; already exists. Do you want to replace it?</source>
        <translation>Die Datei „%1“ ist bereits vorhanden. Möchten Sie sie ersetzen?</translation>
    </message>
    <message>
        <source>Cannot open file</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TMoreOptionsDialog</name>
    <message>
        <source>More options</source>
        <translation>Weitere Optionen</translation>
    </message>
    <message>
        <source>All levels</source>
        <translation>Alle Ebenen</translation>
    </message>
    <message>
        <source>How many levels below the target folder are listed</source>
        <translation>Wie viele Ebenen unter dem Zielordner aufgelistet werden</translation>
    </message>
    <message>
        <source>Such as   node_modules;build;*.o</source>
        <translation>Z. B.   node_modules;build;*.o</translation>
    </message>
    <message>
        <source>Names to leave out, with * ? [...]; use &apos;;&apos; to separate. A folder goes with everything in it. Case follows &quot;Case sensitive&quot;.</source>
        <translation>Auszulassende Namen, mit * ? [...]; mit &apos;;&apos; trennen. Ein Ordner entfällt mit allem, was er enthält. Groß- und Kleinschreibung wie bei „Groß/klein“.</translation>
    </message>
    <message>
        <source>Leave out what .gitignore ignores</source>
        <translation>Auslassen, was .gitignore ignoriert</translation>
    </message>
    <message>
        <source>Inside a git working tree; .git folders go too</source>
        <translation>In einem Git-Arbeitsverzeichnis; auch .git-Ordner entfallen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Endung</translation>
    </message>
    <message>
        <source>Subfolders stay before files. Size sorts folders by their total with folder info; time is the file date chosen, last write time without it.</source>
        <translation>Unterordner stehen vor Dateien. Größe sortiert Ordner mit Ordnerangaben nach ihrer Gesamtgröße; Zeit ist das gewählte Dateidatum, ohne Datum die letzte Änderung.</translation>
    </message>
    <message>
        <source>Reverse order</source>
        <translation>Umgekehrte Reihenfolge</translation>
    </message>
    <message>
        <source>Levels: </source>
        <translation>Ebenen: </translation>
    </message>
    <message>
        <source>Leave out: </source>
        <translation>Auslassen: </translation>
    </message>
    <message>
        <source>Sort by: </source>
        <translation>Sortieren nach: </translation>
    </message>
    <message>
        <source>Levels</source>
        <translation>Ebenen</translation>
    </message>
    <message>
        <source>Leave out</source>
        <translation>Auslassen</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Sortieren nach</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>JSON</source>
        <translation>JSON</translation>
    </message>
    <message>
        <source>Markdown</source>
        <translation>Markdown</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>Text is the listing drawn as a tree; HTML a web page, JSON for programs, Markdown a list for documents, CSV rows for spreadsheets. All list the same entries.</source>
        <translation>Text ist die als Baum gezeichnete Liste; HTML eine Webseite, JSON für Programme, Markdown eine Liste für Dokumente, CSV Zeilen für Tabellenkalkulationen. Alle listen dieselben Einträge.</translation>
    </message>
    <message>
        <source>Results format: </source>
        <translation>Format der Ergebnisse: </translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TSaveDialog</name>
    <message>
        <source>Select or Create a file to save results</source>
        <translation>Datei für die Ergebnisse wählen oder anlegen</translation>
    </message>
    <message>
        <source>Text file(*.txt)</source>
        <translation>Textdatei (*.txt)</translation>
    </message>
    <message>
        <source>All files(*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>HTML page(*.html *.htm)</source>
        <translation>HTML-Seite(*.html *.htm)</translation>
    </message>
    <message>
        <source>JSON file(*.json)</source>
        <translation>JSON-Datei(*.json)</translation>
    </message>
    <message>
        <source>Markdown file(*.md)</source>
        <translation>Markdown-Datei(*.md)</translation>
    </message>
    <message>
        <source>CSV file(*.csv)</source>
        <translation>CSV-Datei(*.csv)</translation>
    </message>
</context>
</TS>
