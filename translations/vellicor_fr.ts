<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ExcludePatterns</name>
    <message>
        <source>The exclusion pattern &quot;%1&quot; is not valid: &quot;\&quot; at the end escapes nothing.</source>
        <translation>Le motif d’exclusion « %1 » n’est pas valide : « \ » à la fin n’échappe rien.</translation>
    </message>
    <message>
        <source>The exclusion pattern &quot;%1&quot; is not valid: &quot;[&quot; is not closed by &quot;]&quot;.</source>
        <translation>Le motif d’exclusion « %1 » n’est pas valide : « [ » n’est pas fermé par « ] ».</translation>
    </message>
    <message>
        <source>The exclusion pattern &quot;%1&quot; is not valid: unknown character class &quot;%2&quot;.</source>
        <translation>Le motif d’exclusion « %1 » n’est pas valide : classe de caractères « %2 » inconnue.</translation>
    </message>
</context>
<context>
    <name>FileDialog</name>
    <message>
        <source>%1
The folder does not exist. Check the path and try again.</source>
        <translation>%1
Le dossier n’existe pas. Vérifiez le chemin et réessayez.</translation>
    </message>
    <message>
        <source>Special file</source>
        <translation>Fichier spécial</translation>
    </message>
</context>
<context>
    <name>FileRead</name>
    <message>
        <source>The file is longer than %1 MB.</source>
        <translation>Le fichier dépasse %1 Mo.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>Ce n’est pas un fichier ordinaire.</translation>
    </message>
</context>
<context>
    <name>FileReplacement</name>
    <message>
        <source>Cannot create file</source>
        <translation>Impossible de créer le fichier</translation>
    </message>
    <message>
        <source>Cannot write file</source>
        <translation>Impossible d’écrire le fichier</translation>
    </message>
    <message>
        <source>No program reads from the FIFO</source>
        <translation>Aucun programme ne lit la FIFO</translation>
    </message>
</context>
<context>
    <name>FolderWalker</name>
    <message>
        <source>The folder is not in a git working tree: no .gitignore rules are applied.</source>
        <translation>Le dossier n’est dans aucun arbre de travail git : aucune règle .gitignore n’est appliquée.</translation>
    </message>
    <message>
        <source>libgit2 could not be loaded: no .gitignore rules are applied.</source>
        <translation>libgit2 n’a pas pu être chargée : aucune règle .gitignore n’est appliquée.</translation>
    </message>
</context>
<context>
    <name>GitIgnore</name>
    <message>
        <source>The rules in &quot;%1&quot; are not applied: %2</source>
        <translation>Les règles de « %1 » ne sont pas appliquées : %2</translation>
    </message>
    <message>
        <source>The git repository&apos;s configuration is not read (%1): no .gitignore rules are applied.</source>
        <translation>La configuration du dépôt git n’est pas lue (%1) : aucune règle .gitignore n’est appliquée.</translation>
    </message>
    <message>
        <source>The git repository could not be opened (%1): no .gitignore rules are applied.</source>
        <translation>Le dépôt git n’a pas pu être ouvert (%1) : aucune règle .gitignore n’est appliquée.</translation>
    </message>
</context>
<context>
    <name>InputCheck</name>
    <message>
        <source>The target folder is void!</source>
        <translation>Aucun dossier cible n’est indiqué !</translation>
    </message>
    <message>
        <source>The target folder does not exist!</source>
        <translation>Le dossier cible n’existe pas !</translation>
    </message>
    <message>
        <source>You do not specify the file for save results!</source>
        <translation>Vous n’avez pas indiqué de fichier pour les résultats !</translation>
    </message>
    <message>
        <source>The .gitignore rules cannot be applied: the git library %1 could not be loaded (%2). Install it, or make the listing without them.</source>
        <translation>Les règles .gitignore ne peuvent pas être appliquées : la bibliothèque git %1 n’a pas pu être chargée (%2). Installez-la, ou faites la liste sans elles.</translation>
    </message>
    <message>
        <source>An mtree manifest has no keyword for XXH128 digests: choose SHA-256 or MD5, or no hash.</source>
        <translation>Un manifeste mtree n’a pas de mot-clé pour les empreintes XXH128 : choisissez SHA-256 ou MD5, ou aucune empreinte.</translation>
    </message>
</context>
<context>
    <name>ListingFormat</name>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Text file(*.txt)</source>
        <translation>Fichier texte (*.txt)</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>HTML page(*.html *.htm)</source>
        <translation>Page HTML(*.html *.htm)</translation>
    </message>
    <message>
        <source>JSON</source>
        <translation>JSON</translation>
    </message>
    <message>
        <source>JSON file(*.json)</source>
        <translation>Fichier JSON(*.json)</translation>
    </message>
    <message>
        <source>Markdown</source>
        <translation>Markdown</translation>
    </message>
    <message>
        <source>Markdown file(*.md)</source>
        <translation>Fichier Markdown(*.md)</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>CSV file(*.csv)</source>
        <translation>Fichier CSV(*.csv)</translation>
    </message>
    <message>
        <source>ncdu snapshot</source>
        <translation>Instantané ncdu</translation>
    </message>
    <message>
        <source>ncdu snapshot(*.json)</source>
        <translation>Instantané ncdu(*.json)</translation>
    </message>
    <message>
        <source>mtree manifest</source>
        <translation>Manifeste mtree</translation>
    </message>
    <message>
        <source>mtree manifest(*.mtree)</source>
        <translation>Manifeste mtree(*.mtree)</translation>
    </message>
</context>
<context>
    <name>PictureExport</name>
    <message>
        <source>The picture file cannot be written</source>
        <translation>Impossible d’écrire le fichier image</translation>
    </message>
    <message>
        <source>The picture would be %1 pixels wide, but a JPEG picture can be at most %2 pixels wide.</source>
        <translation>L’image ferait %1 pixels de large, mais une image JPEG ne peut dépasser %2 pixels de large.</translation>
    </message>
    <message>
        <source>The picture would be at least %1 pixels wide, but a JPEG picture can be at most %2 pixels wide.</source>
        <translation>L’image ferait au moins %1 pixels de large, mais une image JPEG ne peut dépasser %2 pixels de large.</translation>
    </message>
    <message>
        <source>The picture would be %1 pixels high, but a JPEG picture can be at most %2 pixels high.</source>
        <translation>L’image ferait %1 pixels de haut, mais une image JPEG ne peut dépasser %2 pixels de haut.</translation>
    </message>
    <message>
        <source>The picture would be at least %1 pixels high, but a JPEG picture can be at most %2 pixels high.</source>
        <translation>L’image ferait au moins %1 pixels de haut, mais une image JPEG ne peut dépasser %2 pixels de haut.</translation>
    </message>
    <message>
        <source>Not enough memory to draw the picture.</source>
        <translation>Mémoire insuffisante pour dessiner l’image.</translation>
    </message>
    <message>
        <source>The resolution %1 dpi is too small for a picture.</source>
        <translation>La résolution de %1 ppp est trop faible pour une image.</translation>
    </message>
    <message>
        <source>Drawing a picture needs a running graphical application.</source>
        <translation>Dessiner une image nécessite une application graphique en cours d’exécution.</translation>
    </message>
    <message>
        <source>The file is too large for a picture.</source>
        <translation>Le fichier est trop grand pour une image.</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot;: %3</source>
        <extracomment>What failed, the file&apos;s path, the system&apos;s reason.</extracomment>
        <translation>%1 « %2 » : %3</translation>
    </message>
    <message>
        <source>Cannot open file</source>
        <translation>Impossible d’ouvrir le fichier</translation>
    </message>
    <message>
        <source>Cannot read file</source>
        <translation>Impossible de lire le fichier</translation>
    </message>
</context>
<context>
    <name>Registry</name>
    <message>
        <source>Invalid data type for &apos;%s&apos;</source>
        <translation>Type de données non valide pour &apos;%s&apos;</translation>
    </message>
    <message>
        <source>Failed to get data for &apos;%s&apos;</source>
        <translation>Impossible de lire les données de &apos;%s&apos;</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%s&apos;</source>
        <translation>Impossible d’enregistrer les données de &apos;%s&apos;</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::CatalogueWindow</name>
    <message>
        <source>Catalogue</source>
        <translation>Catalogue</translation>
    </message>
    <message>
        <source>Catalogue file:</source>
        <translation>Fichier du catalogue :</translation>
    </message>
    <message>
        <source>Catalogue file</source>
        <translation>Fichier du catalogue</translation>
    </message>
    <message>
        <source>Catalogue &amp;file...</source>
        <translation>&amp;Fichier du catalogue...</translation>
    </message>
    <message>
        <source>&amp;Volumes:</source>
        <translation>&amp;Volumes :</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lu le</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Entrées</translation>
    </message>
    <message>
        <source>Total size</source>
        <translation>Taille totale</translation>
    </message>
    <message>
        <source>Free space</source>
        <translation>Espace libre</translation>
    </message>
    <message>
        <source>Volumes</source>
        <translation>Volumes</translation>
    </message>
    <message>
        <source>Add f&amp;older...</source>
        <translation>Ajouter un d&amp;ossier...</translation>
    </message>
    <message>
        <source>Add &amp;snapshot...</source>
        <translation>Ajouter un &amp;instantané...</translation>
    </message>
    <message>
        <source>Re&amp;name...</source>
        <translation>Re&amp;nommer...</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Retirer</translation>
    </message>
    <message>
        <source>&amp;List this volume</source>
        <translation>&amp;Lister ce volume</translation>
    </message>
    <message>
        <source>Puts the volume in the main window&apos;s folder box, for Make</source>
        <translation>Place le volume dans la zone du dossier de la fenêtre principale, pour Créer</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>&amp;Arrêter</translation>
    </message>
    <message>
        <source>S&amp;earch:</source>
        <translation>Rech&amp;ercher :</translation>
    </message>
    <message>
        <source>Name patterns, such as report;*.pdf</source>
        <translation>Motifs de nom, par exemple rapport;*.pdf</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>I&amp;n:</source>
        <translation>&amp;Dans :</translation>
    </message>
    <message>
        <source>Volume to search</source>
        <translation>Volume à parcourir</translation>
    </message>
    <message>
        <source>All volumes</source>
        <translation>Tous les volumes</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Chemin</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Heure</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>Résultats de la recherche</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Entries read: %1</source>
        <translation>Entrées lues : %1</translation>
    </message>
    <message>
        <source>The catalogue cannot be used:</source>
        <translation>Le catalogue ne peut pas être utilisé :</translation>
    </message>
    <message>
        <source>Choose a snapshot or a folder</source>
        <translation>Choisir un instantané ou un dossier</translation>
    </message>
    <message>
        <source>Snapshots (*.json *.json.gz *.gz)</source>
        <translation>Instantanés (*.json *.json.gz *.gz)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Add a snapshot</source>
        <translation>Ajouter un instantané</translation>
    </message>
    <message>
        <source>Add a folder</source>
        <translation>Ajouter un dossier</translation>
    </message>
    <message>
        <source>&amp;Snapshot or folder:</source>
        <translation>&amp;Instantané ou dossier :</translation>
    </message>
    <message>
        <source>&amp;Folder:</source>
        <translation>&amp;Dossier :</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Parcourir...</translation>
    </message>
    <message>
        <source>&amp;Label:</source>
        <translation>&amp;Nom :</translation>
    </message>
    <message>
        <source>The top folder&apos;s name</source>
        <translation>Le nom du dossier de tête</translation>
    </message>
    <message>
        <source>Choose a folder</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source>No folder or snapshot is named.</source>
        <translation>Aucun dossier ni instantané n&apos;est indiqué.</translation>
    </message>
    <message>
        <source>Adding &quot;%1&quot;...</source>
        <translation>Ajout de « %1 »...</translation>
    </message>
    <message>
        <source>Added &quot;%1&quot;: %2 entries</source>
        <translation>« %1 » ajouté : %2 entrées</translation>
    </message>
    <message>
        <source>(%1 folders could not be read)</source>
        <translation>(%1 dossiers n&apos;ont pas pu être lus)</translation>
    </message>
    <message>
        <source>Stopped: nothing was added.</source>
        <translation>Arrêté : rien n&apos;a été ajouté.</translation>
    </message>
    <message>
        <source>Rename a volume</source>
        <translation>Renommer un volume</translation>
    </message>
    <message>
        <source>No volume is labelled &quot;%1&quot;.</source>
        <translation>Aucun volume ne s&apos;appelle « %1 ».</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Remove the volume &quot;%1&quot; from the catalogue?</source>
        <translation>Retirer le volume « %1 » du catalogue ?</translation>
    </message>
    <message>
        <source>Catalogues (*.sqlite)</source>
        <translation>Catalogues (*.sqlite)</translation>
    </message>
    <message>
        <source>The search failed: %1</source>
        <translation>La recherche a échoué : %1</translation>
    </message>
    <message>
        <source>%1 found, the first %2 shown</source>
        <translation>%1 trouvés, les %2 premiers affichés</translation>
    </message>
    <message>
        <source>%1 found</source>
        <translation>%1 trouvés</translation>
    </message>
    <message>
        <source>More than %1 found, counting...</source>
        <translation>Plus de %1 trouvés, décompte en cours...</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TCompareWindow</name>
    <message>
        <source>added</source>
        <translation>ajouté</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>supprimé</translation>
    </message>
    <message>
        <source>moved from %1</source>
        <translation>déplacé depuis %1</translation>
    </message>
    <message>
        <source>moved to %1</source>
        <translation>déplacé vers %1</translation>
    </message>
    <message>
        <source>folder became a file</source>
        <translation>le dossier est devenu un fichier</translation>
    </message>
    <message>
        <source>file became a folder</source>
        <translation>le fichier est devenu un dossier</translation>
    </message>
    <message>
        <source>size</source>
        <translation>taille</translation>
    </message>
    <message>
        <source>time</source>
        <translation>heure</translation>
    </message>
    <message>
        <source>changed: %1</source>
        <extracomment>A changed entry and what changed in it (&quot;size, time&quot;).</extracomment>
        <translation>modifié : %1</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Changement</translation>
    </message>
    <message>
        <source>Size change</source>
        <translation>Écart de taille</translation>
    </message>
    <message>
        <source>Files +/-</source>
        <translation>Fichiers +/-</translation>
    </message>
    <message>
        <source>Folders +/-</source>
        <translation>Dossiers +/-</translation>
    </message>
    <message>
        <source>Bytes gained/lost</source>
        <translation>Octets gagnés/perdus</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Comparer</translation>
    </message>
    <message>
        <source>&amp;Old:</source>
        <translation>&amp;Ancien :</translation>
    </message>
    <message>
        <source>A folder or a snapshot</source>
        <translation>Un dossier ou un instantané</translation>
    </message>
    <message>
        <source>Old side</source>
        <translation>Ancien côté</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Choisir...</translation>
    </message>
    <message>
        <source>Choose the old side</source>
        <translation>Choisir l’ancien côté</translation>
    </message>
    <message>
        <source>&amp;New:</source>
        <translation>&amp;Nouveau :</translation>
    </message>
    <message>
        <source>Empty: the folder the old snapshot was made from</source>
        <translation>Vide : le dossier dont l’ancien instantané a été fait</translation>
    </message>
    <message>
        <source>New side</source>
        <translation>Nouveau côté</translation>
    </message>
    <message>
        <source>Choose the new side</source>
        <translation>Choisir le nouveau côté</translation>
    </message>
    <message>
        <source>Both sides are read with the main window&apos;s options (file types, names, levels, exclusions, .gitignore, file date), taken when Compare starts.</source>
        <translation>Les deux côtés sont lus avec les options de la fenêtre principale (types de fichiers, noms, niveaux, exclusions, .gitignore, date des fichiers), prises au début de la comparaison.</translation>
    </message>
    <message>
        <source>&amp;Compare</source>
        <translation>&amp;Comparer</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>Arrê&amp;ter</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>Changements</translation>
    </message>
    <message>
        <source>Save &amp;report...</source>
        <translation>Enregistrer le &amp;rapport...</translation>
    </message>
    <message>
        <source>C&amp;lose</source>
        <translation>Fer&amp;mer</translation>
    </message>
    <message>
        <source>Entries compared: %1</source>
        <translation>Entrées comparées : %1</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Snapshots (*.json *.json.gz *.gz)</source>
        <translation>Instantanés (*.json *.json.gz *.gz)</translation>
    </message>
    <message>
        <source>All files(*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>The old side is a folder: name the new side to compare it with.</source>
        <translation>L’ancien côté est un dossier : indiquez le nouveau côté auquel le comparer.</translation>
    </message>
    <message>
        <source>The snapshot cannot be compared:</source>
        <translation>L’instantané ne peut pas être comparé :</translation>
    </message>
    <message>
        <source>The snapshot &quot;%1&quot; keeps no such time of its files as the file date asks.</source>
        <translation>L’instantané « %1 » ne garde pas l’heure de ses fichiers que demande la date des fichiers.</translation>
    </message>
    <message>
        <source>The comparison cannot be made:</source>
        <translation>La comparaison ne peut pas se faire :</translation>
    </message>
    <message>
        <source>Stopped before anything was compared.</source>
        <translation>Arrêté avant que rien ne soit comparé.</translation>
    </message>
    <message>
        <source>Nothing changed.</source>
        <translation>Rien n’a changé.</translation>
    </message>
    <message>
        <source>Files: %1, folders: %2, bytes: %3</source>
        <translation>Fichiers : %1, dossiers : %2, octets : %3</translation>
    </message>
    <message>
        <source>Stopped: the changes found until the stop.</source>
        <translation>Arrêté : les changements trouvés jusqu’à l’arrêt.</translation>
    </message>
    <message>
        <source>Folders that could not be read: %1</source>
        <translation>Dossiers illisibles : %1</translation>
    </message>
    <message>
        <source>Save the report</source>
        <translation>Enregistrer le rapport</translation>
    </message>
    <message>
        <source>Fail to save the results! You should select another file.</source>
        <translation>Impossible d’enregistrer les résultats ! Choisissez un autre fichier.</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TForm1</name>
    <message>
        <source>Add a folder</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source>Stop Confirmation</source>
        <translation>Confirmer l’arrêt</translation>
    </message>
    <message>
        <source>Do you want to stop?</source>
        <translation>Voulez-vous arrêter ?</translation>
    </message>
    <message>
        <source>The target folder: </source>
        <translation>Dossier cible : </translation>
    </message>
    <message>
        <source>Include all subfolders</source>
        <translation>Inclure les sous-dossiers</translation>
    </message>
    <message>
        <source>Only extract subfolders name</source>
        <translation>Noms des dossiers seulement</translation>
    </message>
    <message>
        <source>Select a folder</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source>The file for save results: </source>
        <translation>Fichier des résultats : </translation>
    </message>
    <message>
        <source>Open file when finished</source>
        <translation>Ouvrir une fois fini</translation>
    </message>
    <message>
        <source>Export as pic</source>
        <translation>En image</translation>
    </message>
    <message>
        <source>In the same folder</source>
        <translation>Dans le même dossier</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
    <message>
        <source>Select a file</source>
        <translation>Choisir un fichier</translation>
    </message>
    <message>
        <source>Only extract special file</source>
        <translation>Seulement certains fichiers</translation>
    </message>
    <message>
        <source>File types: </source>
        <translation>Types : </translation>
    </message>
    <message>
        <source>Image files</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Media files</source>
        <translation>Médias</translation>
    </message>
    <message>
        <source>Document files</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>Program files</source>
        <translation>Programmes</translation>
    </message>
    <message>
        <source>Other types: </source>
        <translation>Autres : </translation>
    </message>
    <message>
        <source>( Such as   txt;doc;exe. Use &apos;;&apos; to separate)  </source>
        <translation>( Par ex.   txt;doc;exe. Séparer par &apos;;&apos;)  </translation>
    </message>
    <message>
        <source>File name: </source>
        <translation>Nom : </translation>
    </message>
    <message>
        <source>Use &apos;;&apos; to separate)</source>
        <translation>Séparer par &apos;;&apos;</translation>
    </message>
    <message>
        <source>Whole words only</source>
        <translation>Mots entiers</translation>
    </message>
    <message>
        <source>Case sensitive</source>
        <translation>Respecter la casse</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>File info: </source>
        <translation>Infos : </translation>
    </message>
    <message>
        <source>File size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>File date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Creation Time</source>
        <translation>Création</translation>
    </message>
    <message>
        <source>Last Access Time</source>
        <translation>Dernier accès</translation>
    </message>
    <message>
        <source>Last Write Time</source>
        <translation>Modification</translation>
    </message>
    <message>
        <source>Folder mark: </source>
        <translation>Repère : </translation>
    </message>
    <message>
        <source>[folder]</source>
        <translation>[dossier]</translation>
    </message>
    <message>
        <source>&lt;folder&gt;</source>
        <translation>&lt;dossier&gt;</translation>
    </message>
    <message>
        <source>{folder}</source>
        <translation>{dossier}</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>More: </source>
        <translation>Plus : </translation>
    </message>
    <message>
        <source>Include folder info details</source>
        <translation>Inclure les infos des dossiers</translation>
    </message>
    <message>
        <source>Include IE web files folder</source>
        <translation>Inclure les dossiers web d’IE</translation>
    </message>
    <message>
        <source>Exclude a folder if no wanted file</source>
        <translation>Exclure les dossiers sans résultat</translation>
    </message>
    <message>
        <source>Exclude readonly file or folder</source>
        <translation>Exclure les éléments protégés</translation>
    </message>
    <message>
        <source>Exclude system file or folder</source>
        <translation>Exclure les éléments système</translation>
    </message>
    <message>
        <source>Exclude hidden file or folder</source>
        <translation>Exclure les éléments cachés</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Infos</translation>
    </message>
    <message>
        <source>More options...</source>
        <translation>Plus d’options...</translation>
    </message>
    <message>
        <source>Levels, names to leave out, .gitignore, sort order</source>
        <translation>Niveaux, noms à omettre, .gitignore, ordre de tri</translation>
    </message>
    <message>
        <source>Make</source>
        <translation>Créer</translation>
    </message>
    <message>
        <source>Run maker</source>
        <translation>Créer la liste</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Site web</translation>
    </message>
    <message>
        <source>Browse this application website</source>
        <translation>Ouvrir le site web du programme</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Exit program</source>
        <translation>Quitter le programme</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Stop making</source>
        <translation>Arrêter la création</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Fail to save the results! You should select another file.</source>
        <translation>Impossible d’enregistrer les résultats ! Choisissez un autre fichier.</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>File date type</source>
        <translation>Type de date du fichier</translation>
    </message>
    <message>
        <source>Entries read: %1</source>
        <translation>Entrées lues : %1</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <extracomment>A button&apos;s hint and the keys that run its command.</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Open the folder of the results file</source>
        <translation>Ouvrir le dossier du fichier de résultats</translation>
    </message>
    <message>
        <source>The file was not found after it was written.</source>
        <translation>Le fichier est introuvable après son écriture.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>No program on this desktop opens &quot;%1&quot;.
Do you want to see the results in the Results viewer?</source>
        <translation>Aucun programme de ce bureau n’ouvre « %1 ».
Voulez-vous voir les résultats dans la visionneuse de résultats ?</translation>
    </message>
    <message>
        <source>Snapshots (*.json *.json.gz *.gz)</source>
        <translation>Instantanés (*.json *.json.gz *.gz)</translation>
    </message>
    <message>
        <source>All files(*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Reading the snapshot</source>
        <translation>Lecture de l’instantané</translation>
    </message>
    <message>
        <source>The snapshot cannot be listed:</source>
        <translation>L’instantané ne peut pas être listé :</translation>
    </message>
    <message>
        <source>Compare...</source>
        <translation>Comparer...</translation>
    </message>
    <message>
        <source>Compare two listings of a folder tree</source>
        <translation>Comparer deux listes d’une arborescence</translation>
    </message>
    <message>
        <source>Make the &amp;listing</source>
        <translation>Créer la &amp;liste</translation>
    </message>
    <message>
        <source>Find &amp;duplicates</source>
        <translation>Trouver les &amp;doublons</translation>
    </message>
    <message>
        <source>Report the files whose content is the same, found by size and then by content, in the chosen format</source>
        <translation>Signaler les fichiers au contenu identique, trouvés par taille puis par contenu, dans le format choisi</translation>
    </message>
    <message>
        <source>Comparing the files&apos; content</source>
        <translation>Comparaison du contenu des fichiers</translation>
    </message>
    <message>
        <source>%1: Find duplicates reads the files&apos; content, which a snapshot does not hold.</source>
        <translation>%1 : la recherche de doublons lit le contenu des fichiers, qu’un instantané ne contient pas.</translation>
    </message>
    <message>
        <source>The duplicates report is written as text, HTML, JSON, Markdown or CSV, not as an ncdu snapshot or an mtree manifest: choose another format in More options.</source>
        <translation>Le rapport des doublons s’écrit en texte, HTML, JSON, Markdown ou CSV, pas en instantané ncdu ni en manifeste mtree : choisissez un autre format dans « Plus d’options... ».</translation>
    </message>
    <message>
        <source>Cannot hash file &quot;%1&quot;: %2</source>
        <translation>Impossible de calculer l&apos;empreinte du fichier &quot;%1&quot; : %2</translation>
    </message>
    <message>
        <source>More files could not be hashed.</source>
        <translation>D&apos;autres fichiers n&apos;ont pas pu être lus pour leur empreinte.</translation>
    </message>
    <message>
        <source>Catalogue</source>
        <translation>Catalogue</translation>
    </message>
    <message>
        <source>Search and list the catalogued drives</source>
        <translation>Rechercher et lister les disques catalogués</translation>
    </message>
    <message>
        <source>Reading the catalogue</source>
        <translation>Lecture du catalogue</translation>
    </message>
    <message>
        <source>The catalogued volume cannot be listed:</source>
        <translation>Le volume catalogué ne peut pas être listé :</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TForm2</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TForm3</name>
    <message>
        <source>Vellicor Help</source>
        <translation>Aide de Vellicor</translation>
    </message>
    <message>
        <source>For more information: </source>
        <translation>Pour en savoir plus : </translation>
    </message>
    <message>
        <source>Help </source>
        <translation>Aide </translation>
    </message>
    <message>
        <source>Vellicor writes the contents of a folder tree into a file: a text file drawn as a tree, or the same entries as an HTML page, JSON, a Markdown list or CSV rows.</source>
        <translation>Vellicor écrit le contenu d’une arborescence de dossiers dans un fichier : un fichier texte dessiné en arbre, ou les mêmes entrées en page HTML, en JSON, en liste Markdown ou en lignes CSV.</translation>
    </message>
    <message>
        <source>1. Choose the folder to list with the folder button beside &quot;The target folder&quot;, or type its path into the box.</source>
        <translation>1. Choisissez le dossier à lister avec le bouton dossier à côté de « Dossier cible », ou saisissez son chemin dans la case.</translation>
    </message>
    <message>
        <source>2. Choose the results file with the file button beside &quot;The file for save results&quot;. The type chosen there (Text, HTML, JSON, Markdown or CSV) is the format of the results; a typed extension such as .csv chooses its format.</source>
        <translation>2. Choisissez le fichier de résultats avec le bouton fichier à côté de « Fichier des résultats ». Le type choisi là (Texte, HTML, JSON, Markdown ou CSV) est le format des résultats ; une extension saisie comme .csv choisit son format.</translation>
    </message>
    <message>
        <source>3. To list only some files, tick the file types wanted, add other extensions separated by &apos;;&apos;, or give name patterns under &quot;File name&quot;. Under &quot;Options&quot;, choose what each line shows (size, date, folder marks, folder details) and what is left out.</source>
        <translation>3. Pour ne lister que certains fichiers, cochez les types voulus, ajoutez d’autres extensions séparées par &apos;;&apos;, ou donnez des motifs de nom sous « Nom ». Sous « Options », choisissez ce que montre chaque ligne (taille, date, marques de dossier, détails des dossiers) et ce qui est omis.</translation>
    </message>
    <message>
        <source>4. &quot;More options...&quot; sets how many levels are listed (empty for all), names to leave out (such as node_modules;*.o), whether what .gitignore ignores is left out, the sort order and the format of the results.</source>
        <translation>4. « Plus d’options... » règle le nombre de niveaux listés (vide pour tous), les noms à omettre (par exemple node_modules;*.o), l’omission de ce que .gitignore ignore, l’ordre de tri et le format des résultats.</translation>
    </message>
    <message>
        <source>5. Press &quot;Make&quot;. While the listing runs, the Exit button reads &quot;Stop&quot; and stops it. With &quot;Open file when finished&quot; ticked, the results open in the desktop&apos;s program for them; when there is none, or the file cannot be written, the Results viewer shows them.</source>
        <translation>5. Appuyez sur « Créer ». Pendant que la liste se fait, le bouton Quitter devient « Arrêter » et l’arrête. Si « Ouvrir une fois fini » est coché, les résultats s’ouvrent dans le programme du bureau prévu pour eux ; s’il n’y en a pas, ou si le fichier ne peut pas être écrit, la visionneuse de résultats les montre.</translation>
    </message>
    <message>
        <source>&quot;Export as pic&quot; draws the results file into a JPEG picture beside it, with .jpg added to its name. &quot;Open folder&quot; opens the folder of the results file.</source>
        <translation>« En image » dessine le fichier de résultats dans une image JPEG placée à côté, avec .jpg ajouté à son nom. « Ouvrir le dossier » ouvre le dossier du fichier de résultats.</translation>
    </message>
    <message>
        <source>The Results viewer is a small text editor: it shows a listing that could not be saved or opened, and opens, edits and saves other text files.</source>
        <translation>La visionneuse de résultats est un petit éditeur de texte : elle montre une liste qui n’a pas pu être enregistrée ou ouverte, et ouvre, modifie et enregistre d’autres fichiers texte.</translation>
    </message>
    <message>
        <source>&quot;Compare...&quot; shows what changed between two listings of one tree, each side a folder or a snapshot (a JSON listing or an ncdu export saved before), both read with the options of this window. The changes are shown as a tree and can be saved as a report in any of the formats.</source>
        <translation>« Comparer... » montre ce qui a changé entre deux listes d’une arborescence, chaque côté étant un dossier ou un instantané (une liste JSON ou un export ncdu enregistré avant), les deux lus avec les options de cette fenêtre. Les changements s’affichent en arbre et peuvent être enregistrés comme rapport dans chacun des formats.</translation>
    </message>
    <message>
        <source>Keys: Alt+M or Ctrl+Return Make, Alt+E Export as pic, Alt+O Open folder, Alt+W Website, Alt+C Compare, Alt+X or Ctrl+Q Exit (Stop while a listing runs), F1 this Help. Tab moves from box to box.</source>
        <translation>Touches : Alt+M ou Ctrl+Entrée Créer, Alt+E En image, Alt+O Ouvrir le dossier, Alt+W Site web, Alt+C Comparer, Alt+X ou Ctrl+Q Quitter (Arrêter pendant qu’une liste se fait), F1 cette aide. Tab passe d’une case à l’autre.</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TForm4</name>
    <message>
        <source>Do you want to save the text?</source>
        <translation>Voulez-vous enregistrer le texte ?</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Results Viewer</source>
        <translation>Visionneuse de résultats</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Nouveau</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Text file(*.txt)</source>
        <translation>Fichier texte (*.txt)</translation>
    </message>
    <message>
        <source>All files(*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; already exists. Do you want to replace it?</source>
        <translation>Le fichier « %1 » existe déjà. Voulez-vous le remplacer ?</translation>
    </message>
    <message>
        <source>Cannot open file</source>
        <translation>Impossible d’ouvrir le fichier</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot;: %3</source>
        <extracomment>What failed, the file&apos;s path, the system&apos;s reason.</extracomment>
        <translation>%1 « %2 » : %3</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TMoreOptionsDialog</name>
    <message>
        <source>More options</source>
        <translation>Plus d’options</translation>
    </message>
    <message>
        <source>All levels</source>
        <translation>Tous les niveaux</translation>
    </message>
    <message>
        <source>Such as   node_modules;build;*.o</source>
        <translation>Par ex.   node_modules;build;*.o</translation>
    </message>
    <message>
        <source>Names to leave out, with * ? [...]; use &apos;;&apos; to separate. A folder goes with everything in it. Case follows &quot;Case sensitive&quot;.</source>
        <translation>Noms à omettre, avec * ? [...] ; séparer par &apos;;&apos;. Un dossier est omis avec tout son contenu. La casse suit « Respecter la casse ».</translation>
    </message>
    <message>
        <source>Leave out what .gitignore ignores</source>
        <translation>Omettre ce que .gitignore ignore</translation>
    </message>
    <message>
        <source>Inside a git working tree; .git folders go too</source>
        <translation>Dans une copie de travail git ; les dossiers .git sont aussi omis</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Extension</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Subfolders stay before files. Size sorts folders by their total with folder info; time is the file date chosen, last write time without it.</source>
        <translation>Les sous-dossiers restent avant les fichiers. La taille trie les dossiers par leur total avec les infos des dossiers ; la date est celle choisie pour les fichiers, sinon la dernière modification.</translation>
    </message>
    <message>
        <source>Reverse order</source>
        <translation>Ordre inverse</translation>
    </message>
    <message>
        <source>Levels: </source>
        <translation>Niveaux : </translation>
    </message>
    <message>
        <source>Leave out: </source>
        <translation>Omettre : </translation>
    </message>
    <message>
        <source>Sort by: </source>
        <translation>Trier par : </translation>
    </message>
    <message>
        <source>Levels</source>
        <translation>Niveaux</translation>
    </message>
    <message>
        <source>Leave out</source>
        <translation>Omettre</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Trier par</translation>
    </message>
    <message>
        <source>Text is the listing drawn as a tree; HTML a web page, JSON for programs, Markdown a list for documents, CSV rows for spreadsheets. All list the same entries.</source>
        <translation>Texte : la liste dessinée en arbre ; HTML : une page web ; JSON : pour les programmes ; Markdown : une liste pour les documents ; CSV : des lignes pour les tableurs. Tous listent les mêmes entrées.</translation>
    </message>
    <message>
        <source>Results format: </source>
        <translation>Format des résultats : </translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>The levels must be a whole number from 0 to 999; leave the box empty for all levels.</source>
        <translation>Les niveaux doivent être un nombre entier de 0 à 999 ; laissez la case vide pour tous les niveaux.</translation>
    </message>
    <message>
        <source>How many levels below the target folder are listed; empty or 0 for all levels</source>
        <translation>Combien de niveaux sous le dossier cible sont listés ; vide ou 0 pour tous les niveaux</translation>
    </message>
    <message>
        <source>Results format</source>
        <translation>Format des résultats</translation>
    </message>
    <message>
        <source>Count disk usage</source>
        <translation>Compter l&apos;espace disque</translation>
    </message>
    <message>
        <source>Sizes and folder totals count the space used on disk, a file with several hard links once and each folder&apos;s own space, as du does</source>
        <translation>Les tailles et les totaux des dossiers comptent l&apos;espace occupé sur le disque, un fichier à plusieurs liens physiques une seule fois et l&apos;espace propre de chaque dossier, comme du</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucune</translation>
    </message>
    <message>
        <source>Shows each file&apos;s content digest; every listed file is read once. Devices, FIFOs and sockets are never read.</source>
        <translation>Affiche l&apos;empreinte du contenu de chaque fichier ; chaque fichier listé est lu une fois. Les périphériques, FIFO et sockets ne sont jamais lus.</translation>
    </message>
    <message>
        <source>Hash: </source>
        <translation>Empreinte : </translation>
    </message>
    <message>
        <source>Hash</source>
        <translation>Empreinte</translation>
    </message>
</context>
<context>
    <name>vellicor::ui::TSaveDialog</name>
    <message>
        <source>Select or Create a file to save results</source>
        <translation>Choisir ou créer le fichier des résultats</translation>
    </message>
    <message>
        <source>All files(*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
</context>
</TS>
