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
    <message>
        <source>Special file</source>
        <translation>Spezialdatei</translation>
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
    <message>
        <source>An mtree manifest has no keyword for XXH128 digests: choose SHA-256 or MD5, or no hash.</source>
        <translation>Ein mtree-Manifest hat kein Schlüsselwort für XXH128-Prüfsummen: Wählen Sie SHA-256 oder MD5 oder keine Prüfsumme.</translation>
    </message>
</context>
<context>
    <name>ListingFormat</name>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Text file(*.txt)</source>
        <translation>Textdatei (*.txt)</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>HTML page(*.html *.htm)</source>
        <translation>HTML-Seite(*.html *.htm)</translation>
    </message>
    <message>
        <source>JSON</source>
        <translation>JSON</translation>
    </message>
    <message>
        <source>JSON file(*.json)</source>
        <translation>JSON-Datei(*.json)</translation>
    </message>
    <message>
        <source>Markdown</source>
        <translation>Markdown</translation>
    </message>
    <message>
        <source>Markdown file(*.md)</source>
        <translation>Markdown-Datei(*.md)</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>CSV file(*.csv)</source>
        <translation>CSV-Datei(*.csv)</translation>
    </message>
    <message>
        <source>ncdu snapshot</source>
        <translation>ncdu-Schnappschuss</translation>
    </message>
    <message>
        <source>ncdu snapshot(*.json)</source>
        <translation>ncdu-Schnappschuss(*.json)</translation>
    </message>
    <message>
        <source>mtree manifest</source>
        <translation>mtree-Manifest</translation>
    </message>
    <message>
        <source>mtree manifest(*.mtree)</source>
        <translation>mtree-Manifest(*.mtree)</translation>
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
    <name>vellicor::ui::CatalogueWindow</name>
    <message>
        <source>Catalogue</source>
        <translation>Katalog</translation>
    </message>
    <message>
        <source>Catalogue file:</source>
        <translation>Katalogdatei:</translation>
    </message>
    <message>
        <source>Catalogue file</source>
        <translation>Katalogdatei</translation>
    </message>
    <message>
        <source>Catalogue &amp;file...</source>
        <translation>Katalog&amp;datei...</translation>
    </message>
    <message>
        <source>&amp;Volumes:</source>
        <translation>&amp;Datenträger:</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Gelesen</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>Total size</source>
        <translation>Gesamtgröße</translation>
    </message>
    <message>
        <source>Free space</source>
        <translation>Freier Platz</translation>
    </message>
    <message>
        <source>Volumes</source>
        <translation>Datenträger</translation>
    </message>
    <message>
        <source>Add f&amp;older...</source>
        <translation>&amp;Ordner hinzufügen...</translation>
    </message>
    <message>
        <source>Add &amp;snapshot...</source>
        <translation>&amp;Momentaufnahme hinzufügen...</translation>
    </message>
    <message>
        <source>Re&amp;name...</source>
        <translation>&amp;Umbenennen...</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>&amp;List this volume</source>
        <translation>Diesen Datenträger &amp;auflisten</translation>
    </message>
    <message>
        <source>Puts the volume in the main window&apos;s folder box, for Make</source>
        <translation>Setzt den Datenträger in das Ordnerfeld des Hauptfensters, für Erstellen</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>An&amp;halten</translation>
    </message>
    <message>
        <source>S&amp;earch:</source>
        <translation>&amp;Suchen:</translation>
    </message>
    <message>
        <source>Name patterns, such as report;*.pdf</source>
        <translation>Namensmuster, z. B. bericht;*.pdf</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>I&amp;n:</source>
        <translation>&amp;In:</translation>
    </message>
    <message>
        <source>Volume to search</source>
        <translation>Zu durchsuchender Datenträger</translation>
    </message>
    <message>
        <source>All volumes</source>
        <translation>Alle Datenträger</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Datenträger</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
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
        <source>Search results</source>
        <translation>Suchergebnisse</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Entries read: %1</source>
        <translation>Gelesene Einträge: %1</translation>
    </message>
    <message>
        <source>The catalogue cannot be used:</source>
        <translation>Der Katalog kann nicht verwendet werden:</translation>
    </message>
    <message>
        <source>Choose a snapshot or a folder</source>
        <translation>Momentaufnahme oder Ordner wählen</translation>
    </message>
    <message>
        <source>Snapshots (*.json *.json.gz *.gz)</source>
        <translation>Momentaufnahmen (*.json *.json.gz *.gz)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Add a snapshot</source>
        <translation>Momentaufnahme hinzufügen</translation>
    </message>
    <message>
        <source>Add a folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Snapshot or folder:</source>
        <translation>&amp;Momentaufnahme oder Ordner:</translation>
    </message>
    <message>
        <source>&amp;Folder:</source>
        <translation>&amp;Ordner:</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>&amp;Label:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>The top folder&apos;s name</source>
        <translation>Der Name des obersten Ordners</translation>
    </message>
    <message>
        <source>Choose a folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>No folder or snapshot is named.</source>
        <translation>Es ist kein Ordner und keine Momentaufnahme angegeben.</translation>
    </message>
    <message>
        <source>Adding &quot;%1&quot;...</source>
        <translation>„%1“ wird hinzugefügt...</translation>
    </message>
    <message>
        <source>Added &quot;%1&quot;: %2 entries</source>
        <translation>„%1“ hinzugefügt: %2 Einträge</translation>
    </message>
    <message>
        <source>(%1 folders could not be read)</source>
        <translation>(%1 Ordner konnten nicht gelesen werden)</translation>
    </message>
    <message>
        <source>Stopped: nothing was added.</source>
        <translation>Angehalten: Es wurde nichts hinzugefügt.</translation>
    </message>
    <message>
        <source>Rename a volume</source>
        <translation>Datenträger umbenennen</translation>
    </message>
    <message>
        <source>No volume is labelled &quot;%1&quot;.</source>
        <translation>Kein Datenträger heißt „%1“.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>Remove the volume &quot;%1&quot; from the catalogue?</source>
        <translation>Den Datenträger „%1“ aus dem Katalog entfernen?</translation>
    </message>
    <message>
        <source>Catalogues (*.sqlite)</source>
        <translation>Kataloge (*.sqlite)</translation>
    </message>
    <message>
        <source>The search failed: %1</source>
        <translation>Die Suche ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>%1 found, the first %2 shown</source>
        <translation>%1 gefunden, die ersten %2 angezeigt</translation>
    </message>
    <message>
        <source>%1 found</source>
        <translation>%1 gefunden</translation>
    </message>
    <message>
        <source>More than %1 found, counting...</source>
        <translation>Mehr als %1 gefunden, wird gezählt...</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TCompareWindow</name>
    <message>
        <source>added</source>
        <translation>hinzugefügt</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>entfernt</translation>
    </message>
    <message>
        <source>moved from %1</source>
        <translation>verschoben von %1</translation>
    </message>
    <message>
        <source>moved to %1</source>
        <translation>verschoben nach %1</translation>
    </message>
    <message>
        <source>folder became a file</source>
        <translation>Ordner wurde zur Datei</translation>
    </message>
    <message>
        <source>file became a folder</source>
        <translation>Datei wurde zum Ordner</translation>
    </message>
    <message>
        <source>size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>changed: %1</source>
        <extracomment>A changed entry and what changed in it (&quot;size, time&quot;).</extracomment>
        <translation>geändert: %1</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Änderung</translation>
    </message>
    <message>
        <source>Size change</source>
        <translation>Größenänderung</translation>
    </message>
    <message>
        <source>Files +/-</source>
        <translation>Dateien +/-</translation>
    </message>
    <message>
        <source>Folders +/-</source>
        <translation>Ordner +/-</translation>
    </message>
    <message>
        <source>Bytes gained/lost</source>
        <translation>Bytes mehr/weniger</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Vergleichen</translation>
    </message>
    <message>
        <source>&amp;Old:</source>
        <translation>&amp;Alt:</translation>
    </message>
    <message>
        <source>A folder or a snapshot</source>
        <translation>Ein Ordner oder eine Momentaufnahme</translation>
    </message>
    <message>
        <source>Old side</source>
        <translation>Alte Seite</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Wählen...</translation>
    </message>
    <message>
        <source>Choose the old side</source>
        <translation>Alte Seite wählen</translation>
    </message>
    <message>
        <source>&amp;New:</source>
        <translation>&amp;Neu:</translation>
    </message>
    <message>
        <source>Empty: the folder the old snapshot was made from</source>
        <translation>Leer: der Ordner, aus dem die alte Momentaufnahme entstand</translation>
    </message>
    <message>
        <source>New side</source>
        <translation>Neue Seite</translation>
    </message>
    <message>
        <source>Choose the new side</source>
        <translation>Neue Seite wählen</translation>
    </message>
    <message>
        <source>Both sides are read with the main window&apos;s options (file types, names, levels, exclusions, .gitignore, file date), taken when Compare starts.</source>
        <translation>Beide Seiten werden mit den Optionen des Hauptfensters gelesen (Dateitypen, Namen, Ebenen, Ausschlüsse, .gitignore, Dateidatum), so wie sie beim Start des Vergleichs eingestellt sind.</translation>
    </message>
    <message>
        <source>&amp;Compare</source>
        <translation>&amp;Vergleichen</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>Anhal&amp;ten</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>Änderungen</translation>
    </message>
    <message>
        <source>Save &amp;report...</source>
        <translation>&amp;Bericht speichern...</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>Sc&amp;hließen</translation>
    </message>
    <message>
        <source>Entries compared: %1</source>
        <translation>Verglichene Einträge: %1</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Snapshots (*.json *.json.gz *.gz)</source>
        <translation>Momentaufnahmen (*.json *.json.gz *.gz)</translation>
    </message>
    <message>
        <source>All files(*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The old side is a folder: name the new side to compare it with.</source>
        <translation>Die alte Seite ist ein Ordner: Geben Sie die neue Seite an, mit der sie verglichen wird.</translation>
    </message>
    <message>
        <source>The snapshot cannot be compared:</source>
        <translation>Die Momentaufnahme kann nicht verglichen werden:</translation>
    </message>
    <message>
        <source>The snapshot &quot;%1&quot; keeps no such time of its files as the file date asks.</source>
        <translation>Die Momentaufnahme „%1“ enthält nicht die Zeit ihrer Dateien, die das Dateidatum verlangt.</translation>
    </message>
    <message>
        <source>The comparison cannot be made:</source>
        <translation>Der Vergleich ist nicht möglich:</translation>
    </message>
    <message>
        <source>Stopped before anything was compared.</source>
        <translation>Angehalten, bevor etwas verglichen wurde.</translation>
    </message>
    <message>
        <source>Nothing changed.</source>
        <translation>Nichts hat sich geändert.</translation>
    </message>
    <message>
        <source>Files: %1, folders: %2, bytes: %3</source>
        <translation>Dateien: %1, Ordner: %2, Bytes: %3</translation>
    </message>
    <message>
        <source>Stopped: the changes found until the stop.</source>
        <translation>Angehalten: die bis dahin gefundenen Änderungen.</translation>
    </message>
    <message>
        <source>Folders that could not be read: %1</source>
        <translation>Nicht lesbare Ordner: %1</translation>
    </message>
    <message>
        <source>Save the report</source>
        <translation>Bericht speichern</translation>
    </message>
    <message>
        <source>Fail to save the results! You should select another file.</source>
        <translation>Die Ergebnisse konnten nicht gespeichert werden! Bitte wählen Sie eine andere Datei.</translation>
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
    <message>
        <source>%1 (%2)</source>
        <extracomment>A button&apos;s hint and the keys that run its command.</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Open the folder of the results file</source>
        <translation>Den Ordner der Ergebnisdatei öffnen</translation>
    </message>
    <message>
        <source>The file was not found after it was written.</source>
        <translation>Die Datei war nach dem Schreiben nicht zu finden.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>No program on this desktop opens &quot;%1&quot;.
Do you want to see the results in the Results viewer?</source>
        <translation>Kein Programm dieses Desktops öffnet „%1“.
Möchten Sie die Ergebnisse in der Ergebnisanzeige sehen?</translation>
    </message>
    <message>
        <source>Snapshots (*.json *.json.gz *.gz)</source>
        <translation>Momentaufnahmen (*.json *.json.gz *.gz)</translation>
    </message>
    <message>
        <source>All files(*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Reading the snapshot</source>
        <translation>Momentaufnahme wird gelesen</translation>
    </message>
    <message>
        <source>The snapshot cannot be listed:</source>
        <translation>Die Momentaufnahme kann nicht aufgelistet werden:</translation>
    </message>
    <message>
        <source>Compare...</source>
        <translation>Vergleich...</translation>
    </message>
    <message>
        <source>Compare two listings of a folder tree</source>
        <translation>Zwei Listen eines Ordnerbaums vergleichen</translation>
    </message>
    <message>
        <source>Make the &amp;listing</source>
        <translation>Die &amp;Liste erstellen</translation>
    </message>
    <message>
        <source>Find &amp;duplicates</source>
        <translation>&amp;Duplikate finden</translation>
    </message>
    <message>
        <source>Report the files whose content is the same, found by size and then by content, in the chosen format</source>
        <translation>Die Dateien mit gleichem Inhalt melden, gefunden nach Größe und dann nach Inhalt, im gewählten Format</translation>
    </message>
    <message>
        <source>Comparing the files&apos; content</source>
        <translation>Inhalt der Dateien wird verglichen</translation>
    </message>
    <message>
        <source>%1: Find duplicates reads the files&apos; content, which a snapshot does not hold.</source>
        <translation>%1: Duplikate finden liest den Inhalt der Dateien, den eine Momentaufnahme nicht enthält.</translation>
    </message>
    <message>
        <source>The duplicates report is written as text, HTML, JSON, Markdown or CSV, not as an ncdu snapshot or an mtree manifest: choose another format in More options.</source>
        <translation>Der Duplikatbericht wird als Text, HTML, JSON, Markdown oder CSV geschrieben, nicht als ncdu-Momentaufnahme oder mtree-Manifest: Wählen Sie unter „Weitere Optionen...“ ein anderes Format.</translation>
    </message>
    <message>
        <source>Cannot hash file &quot;%1&quot;: %2</source>
        <translation>Datei &quot;%1&quot; kann nicht gehasht werden: %2</translation>
    </message>
    <message>
        <source>More files could not be hashed.</source>
        <translation>Weitere Dateien konnten nicht gehasht werden.</translation>
    </message>
    <message>
        <source>Catalogue</source>
        <translation>Katalog</translation>
    </message>
    <message>
        <source>Search and list the catalogued drives</source>
        <translation>Katalogisierte Laufwerke durchsuchen und auflisten</translation>
    </message>
    <message>
        <source>Reading the catalogue</source>
        <translation>Katalog wird gelesen</translation>
    </message>
    <message>
        <source>The catalogued volume cannot be listed:</source>
        <translation>Der katalogisierte Datenträger kann nicht aufgelistet werden:</translation>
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
        <source>For more information: </source>
        <translation>Weitere Informationen: </translation>
    </message>
    <message>
        <source>Help </source>
        <translation>Hilfe </translation>
    </message>
    <message>
        <source>Vellicor writes the contents of a folder tree into a file: a text file drawn as a tree, or the same entries as an HTML page, JSON, a Markdown list or CSV rows.</source>
        <translation>Vellicor schreibt den Inhalt eines Ordnerbaums in eine Datei: eine als Baum gezeichnete Textdatei oder dieselben Einträge als HTML-Seite, JSON, Markdown-Liste oder CSV-Zeilen.</translation>
    </message>
    <message>
        <source>1. Choose the folder to list with the folder button beside &quot;The target folder&quot;, or type its path into the box.</source>
        <translation>1. Wählen Sie den aufzulistenden Ordner mit der Ordner-Schaltfläche neben „Zielordner“, oder geben Sie seinen Pfad in das Feld ein.</translation>
    </message>
    <message>
        <source>2. Choose the results file with the file button beside &quot;The file for save results&quot;. The type chosen there (Text, HTML, JSON, Markdown or CSV) is the format of the results; a typed extension such as .csv chooses its format.</source>
        <translation>2. Wählen Sie die Ergebnisdatei mit der Datei-Schaltfläche neben „Datei für die Ergebnisse“. Der dort gewählte Typ (Text, HTML, JSON, Markdown oder CSV) ist das Format der Ergebnisse; eine eingegebene Endung wie .csv wählt ihr Format.</translation>
    </message>
    <message>
        <source>3. To list only some files, tick the file types wanted, add other extensions separated by &apos;;&apos;, or give name patterns under &quot;File name&quot;. Under &quot;Options&quot;, choose what each line shows (size, date, folder marks, folder details) and what is left out.</source>
        <translation>3. Um nur bestimmte Dateien aufzulisten, kreuzen Sie die gewünschten Dateitypen an, ergänzen Sie weitere Endungen getrennt durch &apos;;&apos; oder geben Sie Namensmuster unter „Dateiname“ an. Unter „Optionen“ wählen Sie, was jede Zeile zeigt (Größe, Datum, Ordnermarken, Ordnerangaben) und was ausgelassen wird.</translation>
    </message>
    <message>
        <source>4. &quot;More options...&quot; sets how many levels are listed (empty for all), names to leave out (such as node_modules;*.o), whether what .gitignore ignores is left out, the sort order and the format of the results.</source>
        <translation>4. „Weitere Optionen...“ legt fest, wie viele Ebenen aufgelistet werden (leer für alle), welche Namen ausgelassen werden (etwa node_modules;*.o), ob ausgelassen wird, was .gitignore ignoriert, sowie die Sortierung und das Format der Ergebnisse.</translation>
    </message>
    <message>
        <source>5. Press &quot;Make&quot;. While the listing runs, the Exit button reads &quot;Stop&quot; and stops it. With &quot;Open file when finished&quot; ticked, the results open in the desktop&apos;s program for them; when there is none, or the file cannot be written, the Results viewer shows them.</source>
        <translation>5. Drücken Sie „Erstellen“. Solange die Liste entsteht, heißt die Schaltfläche Beenden „Anhalten“ und hält sie an. Ist „Datei danach öffnen“ angekreuzt, öffnen sich die Ergebnisse im Programm des Desktops dafür; gibt es keines oder kann die Datei nicht geschrieben werden, zeigt die Ergebnisanzeige sie.</translation>
    </message>
    <message>
        <source>&quot;Export as pic&quot; draws the results file into a JPEG picture beside it, with .jpg added to its name. &quot;Open folder&quot; opens the folder of the results file.</source>
        <translation>„Als Bild“ zeichnet die Ergebnisdatei in ein JPEG-Bild daneben, mit .jpg am Ende ihres Namens. „Ordner öffnen“ öffnet den Ordner der Ergebnisdatei.</translation>
    </message>
    <message>
        <source>The Results viewer is a small text editor: it shows a listing that could not be saved or opened, and opens, edits and saves other text files.</source>
        <translation>Die Ergebnisanzeige ist ein kleiner Texteditor: Sie zeigt eine Liste, die nicht gespeichert oder geöffnet werden konnte, und öffnet, bearbeitet und speichert andere Textdateien.</translation>
    </message>
    <message>
        <source>&quot;Compare...&quot; shows what changed between two listings of one tree, each side a folder or a snapshot (a JSON listing or an ncdu export saved before), both read with the options of this window. The changes are shown as a tree and can be saved as a report in any of the formats.</source>
        <translation>„Vergleich...“ zeigt, was sich zwischen zwei Listen eines Baums geändert hat; jede Seite ist ein Ordner oder eine Momentaufnahme (eine früher gespeicherte JSON-Liste oder ein ncdu-Export), beide mit den Optionen dieses Fensters gelesen. Die Änderungen erscheinen als Baum und lassen sich als Bericht in jedem der Formate speichern.</translation>
    </message>
    <message>
        <source>Keys: Alt+M or Ctrl+Return Make, Alt+E Export as pic, Alt+O Open folder, Alt+W Website, Alt+C Compare, Alt+X or Ctrl+Q Exit (Stop while a listing runs), F1 this Help. Tab moves from box to box.</source>
        <translation>Tasten: Alt+M oder Strg+Eingabe Erstellen, Alt+E Als Bild, Alt+O Ordner öffnen, Alt+W Webseite, Alt+C Vergleich, Alt+X oder Strg+Q Beenden (Anhalten, solange eine Liste entsteht), F1 diese Hilfe. Tab springt von Feld zu Feld.</translation>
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
    <message>
        <source>%1 &quot;%2&quot;: %3</source>
        <extracomment>What failed, the file&apos;s path, the system&apos;s reason.</extracomment>
        <translation>%1 „%2“: %3</translation>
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
        <source>Text is the listing drawn as a tree; HTML a web page, JSON for programs, Markdown a list for documents, CSV rows for spreadsheets. All list the same entries.</source>
        <translation>Text ist die als Baum gezeichnete Liste; HTML eine Webseite, JSON für Programme, Markdown eine Liste für Dokumente, CSV Zeilen für Tabellenkalkulationen. Alle listen dieselben Einträge.</translation>
    </message>
    <message>
        <source>Results format: </source>
        <translation>Format der Ergebnisse: </translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>The levels must be a whole number from 0 to 999; leave the box empty for all levels.</source>
        <translation>Die Ebenen müssen eine ganze Zahl von 0 bis 999 sein; lassen Sie das Feld für alle Ebenen leer.</translation>
    </message>
    <message>
        <source>How many levels below the target folder are listed; empty or 0 for all levels</source>
        <translation>Wie viele Ebenen unter dem Zielordner aufgelistet werden; leer oder 0 für alle Ebenen</translation>
    </message>
    <message>
        <source>Results format</source>
        <translation>Format der Ergebnisse</translation>
    </message>
    <message>
        <source>Count disk usage</source>
        <translation>Plattenbelegung zählen</translation>
    </message>
    <message>
        <source>Sizes and folder totals count the space used on disk, a file with several hard links once and each folder&apos;s own space, as du does</source>
        <translation>Größen und Ordnersummen zählen den belegten Platz auf der Platte, eine Datei mit mehreren harten Links einmal und den eigenen Platz jedes Ordners, wie du es tut</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Shows each file&apos;s content digest; every listed file is read once. Devices, FIFOs and sockets are never read.</source>
        <translation>Zeigt die Prüfsumme des Inhalts jeder Datei; jede aufgeführte Datei wird einmal gelesen. Geräte, FIFOs und Sockets werden nie gelesen.</translation>
    </message>
    <message>
        <source>Hash: </source>
        <translation>Prüfsumme: </translation>
    </message>
    <message>
        <source>Hash</source>
        <translation>Prüfsumme</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TSaveDialog</name>
    <message>
        <source>Select or Create a file to save results</source>
        <translation>Datei für die Ergebnisse wählen oder anlegen</translation>
    </message>
    <message>
        <source>All files(*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
</TS>
