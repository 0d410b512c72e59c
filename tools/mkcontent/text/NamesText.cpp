/*
 * Supplies the slogans of the pilots, blades and tracks, and the names of the tracks, in five
 * languages. Four tables hold the rows, and AppendNamesText sends them one after another through
 * AppendTextLines into the buffer of the language file being built. The tables are tied together
 * by their keys alone: "track_oval" holds a name and "track_oval_slogan" the line that goes with
 * it. The pilots' own names are made elsewhere, from kPilots in LocalisedText.cpp, so a change to
 * the set of pilots has to be made in both places.
 */
#include "tools/mkcontent/text/NamesText.h"

#include "tools/mkcontent/text/LocalisedText.h"

namespace {

// Each pilot's line on the pilot select, in the five languages.
const sTextLine kPilotLines[] = {
    {"player_zizor_slogan", "Never the first to brake, never the one to apologise", "Jamais le premier \xE0 freiner, jamais le premier \xE0 s'excuser", "Bremst nie als Erstes und entschuldigt sich nie", "Nunca el primero en frenar, nunca el primero en disculparse", "Mai il primo a frenare, mai il primo a scusarsi"},
    {"player_sun_slogan", "Calm as still water, quick as a spark", "Calme comme l'eau qui dort, vif comme l'\xE9tincelle", "Ruhig wie stilles Wasser, schnell wie ein Funke", "Tranquilidad de agua quieta, rapidez de chispa", "La calma dell'acqua ferma, la rapidit\xE0 di una scintilla"},
    {"player_dodov_slogan", "Tunes every engine by hand and trusts no other", "R\xE8gle chaque moteur \xE0 la main et ne se fie \xE0 aucun autre", "Stimmt jeden Motor von Hand ab und traut keinem anderen", "Ajusta cada motor a mano y no se f\xED" "a de ning\xFAn otro", "Regola ogni motore a mano e non si fida di nessun altro"},
    {"player_vidod_slogan", "Counts every tenth of a second, twice", "Compte chaque dixi\xE8me de seconde, deux fois", "Z\xE4hlt jede Zehntelsekunde, und zwar zweimal", "Cuenta cada d\xE9" "cima de segundo, dos veces", "Conta ogni decimo di secondo, due volte"},
    {"player_zoz_slogan", "The loudest laugh in the paddock and the latest braking", "Le rire le plus bruyant du paddock, le freinage le plus tardif", "Das lauteste Lachen im Fahrerlager, der sp\xE4teste Bremspunkt", "La risa m\xE1s sonora del paddock y la frenada m\xE1s tard\xED" "a", "La risata pi\xF9 forte del paddock e la frenata pi\xF9 tardiva"},
    {"player_deror_slogan", "Once a test pilot, still racing as if the sensors were watching", "Ancien pilote d'essai, court toujours comme si les capteurs l'observaient", "Einst Testpilot, f\xE4hrt noch immer, als s\xE4hen die Messger\xE4te zu", "Fue piloto de pruebas y a\xFAn corre como si los sensores miraran", "Ex collaudatore, corre ancora come se i sensori guardassero"},
    {"player_ravovir_slogan", "Raised on mountain roads and never quite came down", "\xC9lev\xE9 sur les routes de montagne, jamais vraiment redescendu", "Auf Bergstra\xDF" "en gro\xDF geworden und nie wieder ins Tal gekommen", "Criado en carreteras de monta\xF1" "a, nunca baj\xF3 del todo", "Cresciuto sulle strade di montagna, non \xE8 mai sceso del tutto"},
    {"player_dorova_slogan", "Reads a rival's wake like an open book", "Lit le sillage d'un rival comme un livre ouvert", "Liest den Windschatten eines Gegners wie ein offenes Buch", "Lee el rebufo de un rival como un libro abierto", "Legge la scia di un rivale come un libro aperto"},
    {"player_verire_slogan", "Patient for nine laps, merciless on the tenth", "Patience pendant neuf tours, sans piti\xE9 au dixi\xE8me", "Neun Runden lang geduldig, in der zehnten gnadenlos", "Paciencia durante nueve vueltas, sin piedad en la d\xE9" "cima", "Pazienza per nove giri, nessuna piet\xE0 al decimo"},
    {"player_vuvuzev_slogan", "Half showman, half daredevil, all throttle", "Moiti\xE9 showman, moiti\xE9 casse-cou, plein gaz", "Halb Showtalent, halb Draufg\xE4nger, immer Vollgas", "Medio showman, medio temerario, todo acelerador", "Met\xE0 showman, met\xE0 spericolato, tutto gas"},
    {"player_rivu_slogan", "The youngest on the grid and the hardest to shake off", "Le plus jeune de la grille, le plus dur \xE0 semer", "Der J\xFCngste im Feld und am schwersten abzusch\xFCtteln", "El m\xE1s joven de la parrilla y el m\xE1s dif\xED" "cil de quitarse de encima", "Il pi\xF9 giovane in griglia e il pi\xF9 difficile da staccare"},
    {"player_vavezo_slogan", "Veteran of every cup, chasing one last title", "V\xE9t\xE9ran de toutes les coupes, en qu\xEAte d'un dernier titre", "Veteran aller Pokale, auf der Jagd nach einem letzten Titel", "Veterano de todas las copas, a por un \xFAltimo t\xEDtulo", "Veterano di ogni coppa, a caccia di un ultimo titolo"},
};

// Each blade's line beside its name.
const sTextLine kBladeLines[] = {
    {"blade_radazer_slogan", "A brute of an engine, with brakes as an afterthought", "Un moteur brutal, des freins en option", "Ein brachialer Motor, Bremsen nur als Nachgedanke", "Un motor brutal con los frenos como idea de \xFAltimo momento", "Un motore brutale, con i freni come ripensamento"},
    {"blade_tiger_slogan", "Sharp in the turns and hungry on the straights", "Incisive en virage, affam\xE9" "e en ligne droite", "Bissig in den Kurven, hungrig auf den Geraden", "Afilada en las curvas y hambrienta en las rectas", "Tagliente in curva, affamata sui rettilinei"},
    {"blade_vezavera_slogan", "A test frame turned racer, fitted with every sensor going", "Un ch\xE2ssis d'essai devenu bolide, bard\xE9 de capteurs", "Ein Testrahmen, zum Renner umgebaut und voller Sensoren", "Un chasis de pruebas convertido en b\xF3lido, lleno de sensores", "Un telaio da collaudo diventato bolide, pieno di sensori"},
    {"blade_blue_slogan", "Painted loud, tuned louder", "Une peinture qui crie, un moteur qui hurle", "Laut lackiert, noch lauter abgestimmt", "Pintura chillona, motor a\xFAn m\xE1s ruidoso", "Vernice sgargiante, motore ancora pi\xF9 rumoroso"},
    {"blade_vedozovoru_slogan", "Built light for the climbs and quick on the way down", "L\xE9g\xE8re pour grimper, vive dans les descentes", "Leicht gebaut f\xFCr den Anstieg und flink bergab", "Ligera para subir y r\xE1pida en la bajada", "Leggera in salita e svelta in discesa"},
    {"blade_verad_slogan", "All fins and flair, and faster than it looks", "Tout en ailerons et en panache, et plus rapide qu'il n'y para\xEEt", "Lauter Flossen und Glanz, und schneller, als sie aussieht", "Todo aletas y estilo, y m\xE1s r\xE1pida de lo que parece", "Tutta pinne e stile, e pi\xF9 veloce di quanto sembri"},
    {"blade_zovozaru_slogan", "A nimble hull that slips through any gap", "Une coque agile qui se faufile dans le moindre trou", "Ein wendiger Rumpf, der durch jede L\xFC" "cke schl\xFCpft", "Un casco \xE1gil que se cuela por cualquier hueco", "Uno scafo agile che s'infila in ogni varco"},
    {"blade_vidiro_slogan", "Shaped to ride a rival's wake and slingshot past", "Taill\xE9" "e pour profiter du sillage et d\xE9passer d'un coup", "Geformt f\xFCr den Windschatten und den Schwung daraus", "Dise\xF1" "ada para ir al rebufo y salir disparada", "Disegnata per stare in scia e schizzare via"},
    {"blade_zavivo_slogan", "An old design, rebuilt for one more season", "Un vieux mod\xE8le, reconstruit pour une saison de plus", "Ein altes Modell, f\xFCr eine weitere Saison neu aufgebaut", "Un dise\xF1o veterano, reconstruido para una temporada m\xE1s", "Un progetto d'annata, ricostruito per un'altra stagione"},
    {"blade_rodevirez_slogan", "Smooth, quiet and never out of balance", "Douce, silencieuse et toujours en \xE9quilibre", "Geschmeidig, leise und nie aus dem Gleichgewicht", "Suave, silenciosa y siempre equilibrada", "Morbida, silenziosa e sempre in equilibrio"},
    {"blade_vuvoza_slogan", "Every part machined by hand, every bolt checked twice", "Chaque pi\xE8" "ce usin\xE9" "e \xE0 la main, chaque boulon v\xE9rifi\xE9 deux fois", "Jedes Teil von Hand gefertigt, jede Schraube zweimal gepr\xFC" "ft", "Cada pieza hecha a mano, cada tornillo revisado dos veces", "Ogni pezzo lavorato a mano, ogni bullone controllato due volte"},
    {"blade_vivez_slogan", "Steady over a long race, with something kept in reserve", "R\xE9guli\xE8re sur la distance, avec toujours une r\xE9serve", "Ausdauernd \xFC" "ber die Distanz, mit stets etwas in Reserve", "Constante en las carreras largas, siempre con algo en reserva", "Costante sulla distanza, con sempre qualcosa in riserva"},
};

// The tracks: the championship's 27 and the demonstration tracks shipped
// beside them. A variant of a road has a name of its own in words: the
// narrow roads ("b") are the "Narrows", the long ones ("c") the "Grand
// Loop", the challenge courses are named for what they ask of a pilot.
const sTextLine kTrackNames[] = {
    {"track_dud-azu", "Dud-Azu", "Dud-Azu", "Dud-Azu", "Dud-Azu", "Dud-Azu"},
    {"track_dud-azub", "Dud-Azu Narrows", "D\xE9troit de Dud-Azu", "Dud-Azu-Enge", "Estrecho de Dud-Azu", "Stretto di Dud-Azu"},
    {"track_dud-azuc", "Dud-Azu Grand Loop", "Grande Boucle de Dud-Azu", "Gro\xDF" "e Dud-Azu-Schleife", "Gran Bucle de Dud-Azu", "Grande Anello di Dud-Azu"},
    {"track_raridaza", "Raridaza", "Raridaza", "Raridaza", "Raridaza", "Raridaza"},
    {"track_raridazb", "Raridaza Narrows", "D\xE9troit de Raridaza", "Raridaza-Enge", "Estrecho de Raridaza", "Stretto di Raridaza"},
    {"track_raridazc", "Raridaza Grand Loop", "Grande Boucle de Raridaza", "Gro\xDF" "e Raridaza-Schleife", "Gran Bucle de Raridaza", "Grande Anello di Raridaza"},
    {"track_didazev", "Didazev", "Didazev", "Didazev", "Didazev", "Didazev"},
    {"track_didazevb", "Didazev Narrows", "D\xE9troit de Didazev", "Didazev-Enge", "Estrecho de Didazev", "Stretto di Didazev"},
    {"track_didazevc", "Didazev Grand Loop", "Grande Boucle de Didazev", "Gro\xDF" "e Didazev-Schleife", "Gran Bucle de Didazev", "Grande Anello di Didazev"},
    {"track_dezuze", "Dezuze", "Dezuze", "Dezuze", "Dezuze", "Dezuze"},
    {"track_dezuzeb", "Dezuze Narrows", "D\xE9troit de Dezuze", "Dezuze-Enge", "Estrecho de Dezuze", "Stretto di Dezuze"},
    {"track_dezuzec", "Dezuze Grand Loop", "Grande Boucle de Dezuze", "Gro\xDF" "e Dezuze-Schleife", "Gran Bucle de Dezuze", "Grande Anello di Dezuze"},
    {"track_zudo-dezia", "Zudo-Dezi", "Zudo-Dezi", "Zudo-Dezi", "Zudo-Dezi", "Zudo-Dezi"},
    {"track_zudo-dezi", "Zudo-Dezi Narrows", "D\xE9troit de Zudo-Dezi", "Zudo-Dezi-Enge", "Estrecho de Zudo-Dezi", "Stretto di Zudo-Dezi"},
    {"track_zudo-dezic", "Zudo-Dezi Grand Loop", "Grande Boucle de Zudo-Dezi", "Gro\xDF" "e Zudo-Dezi-Schleife", "Gran Bucle de Zudo-Dezi", "Grande Anello di Zudo-Dezi"},
    {"track_zadudovaz", "Zadudovaz", "Zadudovaz", "Zadudovaz", "Zadudovaz", "Zadudovaz"},
    {"track_zadudovazb", "Zadudovaz Narrows", "D\xE9troit de Zadudovaz", "Zadudovaz-Enge", "Estrecho de Zadudovaz", "Stretto di Zadudovaz"},
    {"track_zadudovazc", "Zadudovaz Grand Loop", "Grande Boucle de Zadudovaz", "Gro\xDF" "e Zadudovaz-Schleife", "Gran Bucle de Zadudovaz", "Grande Anello di Zadudovaz"},
    {"track_zadudovazd", "Zadudovaz Short Cut", "Raccourci de Zadudovaz", "Zadudovaz-Abk\xFCrzung", "Atajo de Zadudovaz", "Scorciatoia di Zadudovaz"},
    {"track_reridaruvavizi", "Reridaruvavizi", "Reridaruvavizi", "Reridaruvavizi", "Reridaruvavizi", "Reridaruvavizi"},
    {"track_reridaruvavizi2", "Reridaruvavizi Gates", "Portes de Reridaruvavizi", "Reridaruvavizi-Tore", "Puertas de Reridaruvavizi", "Porte di Reridaruvavizi"},
    {"track_reridaruvavizi3", "Reridaruvavizi Spiral", "Spirale de Reridaruvavizi", "Reridaruvavizi-Spirale", "Espiral de Reridaruvavizi", "Spirale di Reridaruvavizi"},
    {"track_reridaruvavizi4", "Reridaruvavizi Corridor", "Couloir de Reridaruvavizi", "Reridaruvavizi-Korridor", "Corredor de Reridaruvavizi", "Corridoio di Reridaruvavizi"},
    {"track_reridaruvavizi5", "Reridaruvavizi Drop", "Plongeon de Reridaruvavizi", "Reridaruvavizi-Sturzflug", "Ca\xED" "da de Reridaruvavizi", "Picchiata di Reridaruvavizi"},
    {"track_reridaruvavizi6", "Reridaruvavizi Maze", "Labyrinthe de Reridaruvavizi", "Reridaruvavizi-Labyrinth", "Laberinto de Reridaruvavizi", "Labirinto di Reridaruvavizi"},
    {"track_reridaruvavizi7", "Reridaruvavizi Leap", "Saut de Reridaruvavizi", "Reridaruvavizi-Sprung", "Salto de Reridaruvavizi", "Salto di Reridaruvavizi"},
    {"track_reridaruvavizi8", "Reridaruvavizi Summit", "Sommet de Reridaruvavizi", "Reridaruvavizi-Gipfel", "Cumbre de Reridaruvavizi", "Vetta di Reridaruvavizi"},
    {"track_oval", "Oval", "Oval", "Oval", "Oval", "Oval"},
    {"track_ridgeway", "Ridgeway", "Ridgeway", "Ridgeway", "Ridgeway", "Ridgeway"},
    {"track_strip", "Strip", "Strip", "Strip", "Strip", "Strip"},
};

// The key of each track in kTrackNames with "_slogan" added, 30 rows in the same order; a track
// added to one table needs its row in the other. Take care with the endings, which do not follow
// one pattern: "track_dud-azub" adds a letter to "track_dud-azu", "track_raridazb" swaps the last
// letter of "track_raridaza", and for Zudo-Dezi the plain course is "track_zudo-dezia" while
// "track_zudo-dezi" is the Narrows. The slogan about the alleys therefore belongs to the key
// without a final letter.
const sTextLine kTrackLines[] = {
    {"track_dud-azu_slogan", "Two long straights and two banked bends: flat out all the way", "Deux longues lignes droites, deux virages relev\xE9s : pied au plancher de bout en bout", "Zwei lange Geraden, zwei Steilkurven: Vollgas von Anfang bis Ende", "Dos rectas largas y dos curvas peraltadas: a fondo de principio a fin", "Due lunghi rettilinei e due curve sopraelevate: a tutto gas dall'inizio alla fine"},
    {"track_dud-azub_slogan", "The same banked oval squeezed tight: no room to pass in the bends", "Le m\xEAme anneau relev\xE9, mais resserr\xE9 : impossible de doubler dans les virages", "Dasselbe Oval, nur viel enger: In den Kurven ist kein Platz zum \xDC" "berholen", "El mismo \xF3valo peraltado, pero estrecho: no hay sitio para adelantar en las curvas", "Lo stesso ovale sopraelevato, ma stretto: in curva non c'\xE8 spazio per sorpassare"},
    {"track_dud-azuc_slogan", "The oval stretched out across the salt flats at first light", "L'anneau \xE9tir\xE9 \xE0 travers les plaines de sel aux premi\xE8res lueurs", "Das Oval, weit \xFC" "ber die Salzebene gezogen, im ersten Morgenlicht", "El \xF3valo extendido por las salinas con las primeras luces", "L'ovale allungato attraverso le distese di sale alle prime luci"},
    {"track_raridaza_slogan", "A ridge road of climbs and drops, with the whole valley below", "Une route de cr\xEAte, tout en mont\xE9" "es et descentes, la vall\xE9" "e \xE0 vos pieds", "Eine Kammstra\xDF" "e voller Anstiege und Abfahrten, das ganze Tal unter dir", "Una carretera de cresta llena de subidas y bajadas, con todo el valle a tus pies", "Una strada di cresta tra salite e discese, con tutta la valle ai tuoi piedi"},
    {"track_raridazb_slogan", "The ridge road with its verges cut back: every line counts", "La route de cr\xEAte sans ses bas-c\xF4t\xE9s : chaque trajectoire compte", "Die Kammstra\xDF" "e ohne Randstreifen: Jede Linie z\xE4hlt", "La carretera de cresta sin arcenes: cada trazada cuenta", "La strada di cresta senza banchine: ogni traiettoria conta"},
    {"track_raridazc_slogan", "The full ridge run, out to the far cliffs and back at dusk", "La cr\xEAte enti\xE8re, jusqu'aux falaises lointaines et retour au cr\xE9puscule", "Der ganze Kamm, hinaus zu den fernen Klippen und zur\xFC" "ck in der D\xE4mmerung", "Toda la cresta, hasta los acantilados lejanos y de vuelta al anochecer", "Tutta la cresta, fino alle scogliere lontane e ritorno al tramonto"},
    {"track_didazev_slogan", "Straights long enough to lose your nerve, and a hill to test it", "Des lignes droites \xE0 perdre ses nerfs, et une colline pour les \xE9prouver", "Geraden, lang genug, um die Nerven zu verlieren, und ein H\xFCgel, der sie pr\xFC" "ft", "Rectas tan largas que te har\xE1n perder los nervios, y una colina para ponerlos a prueba", "Rettilinei cos\xEC lunghi da far perdere i nervi, e una collina per metterli alla prova"},
    {"track_didazevb_slogan", "Didazev by night, on a road barely two blades wide", "Didazev de nuit, sur une route \xE0 peine large de deux lames", "Didazev bei Nacht, auf einer Stra\xDF" "e kaum zwei Klingen breit", "Didazev de noche, por una carretera de apenas dos hojas de ancho", "Didazev di notte, su una strada larga appena due lame"},
    {"track_didazevc_slogan", "Didazev's longest course, with the evening sun in your eyes", "Le plus long trac\xE9 de Didazev, le soleil du soir dans les yeux", "Didazevs l\xE4ngster Kurs, die Abendsonne in den Augen", "El trazado m\xE1s largo de Didazev, con el sol de la tarde en los ojos", "Il tracciato pi\xF9 lungo di Didazev, con il sole della sera negli occhi"},
    {"track_dezuze_slogan", "A coastal circuit where the sea spray hangs over the track", "Un circuit c\xF4tier o\xF9 les embruns flottent au-dessus de la piste", "Ein K\xFCstenkurs, \xFC" "ber dem die Gischt des Meeres h\xE4ngt", "Un circuito costero donde la espuma del mar flota sobre la pista", "Un circuito costiero dove gli spruzzi del mare restano sospesi sulla pista"},
    {"track_dezuzeb_slogan", "The harbour walls close in on Dezuze's night course", "Les murs du port se referment sur le trac\xE9 nocturne de Dezuze", "Die Hafenmauern r\xFC" "cken an Dezuzes Nachtkurs heran", "Los muros del puerto encierran el trazado nocturno de Dezuze", "Le mura del porto si stringono sul tracciato notturno di Dezuze"},
    {"track_dezuzec_slogan", "Out along the cliffs and back through the harbour town", "Le long des falaises, puis retour par la ville portuaire", "Hinaus an den Klippen entlang und zur\xFC" "ck durch die Hafenstadt", "Por los acantilados y de vuelta a trav\xE9s del pueblo del puerto", "Lungo le scogliere e ritorno attraverso il paese del porto"},
    {"track_zudo-dezia_slogan", "Tight chicanes through the old quarter of the city", "Des chicanes serr\xE9" "es \xE0 travers la vieille ville", "Enge Schikanen durch die Altstadt", "Chicanes cerradas por el casco antiguo de la ciudad", "Chicane strette attraverso il centro storico della citt\xE0"},
    {"track_zudo-dezi_slogan", "The old quarter's alleys at dusk, close enough to touch", "Les ruelles de la vieille ville au cr\xE9puscule, \xE0 port\xE9" "e de main", "Die Gassen der Altstadt in der Abendd\xE4mmerung, zum Greifen nah", "Los callejones del casco antiguo al atardecer, al alcance de la mano", "I vicoli del centro storico al crepuscolo, a portata di mano"},
    {"track_zudo-dezic_slogan", "From the old quarter to the river bridges and back again", "De la vieille ville aux ponts du fleuve, et retour", "Von der Altstadt zu den Flussbr\xFC" "cken und wieder zur\xFC" "ck", "Del casco antiguo a los puentes del r\xEDo, y vuelta", "Dal centro storico ai ponti sul fiume, e ritorno"},
    {"track_zadudovaz_slogan", "Floodlit canyons under a starless night sky", "Des canyons sous les projecteurs, dans une nuit sans \xE9toiles", "Flutlicht in den Schluchten unter einem sternenlosen Nachthimmel", "Ca\xF1ones iluminados por focos bajo un cielo nocturno sin estrellas", "Canyon illuminati dai riflettori sotto un cielo notturno senza stelle"},
    {"track_zadudovazb_slogan", "The canyon floor at dawn, where the walls nearly touch", "Le fond du canyon \xE0 l'aube, l\xE0 o\xF9 les parois se touchent presque", "Der Grund der Schlucht im Morgengrauen, wo sich die W\xE4nde fast ber\xFChren", "El fondo del ca\xF1\xF3n al amanecer, donde las paredes casi se tocan", "Il fondo del canyon all'alba, dove le pareti quasi si toccano"},
    {"track_zadudovazc_slogan", "The whole canyon network, lit only by its beacons", "Tout le r\xE9seau de canyons, \xE9" "clair\xE9 par ses seules balises", "Das ganze Schluchtennetz, nur von seinen Leuchtfeuern erhellt", "Toda la red de ca\xF1ones, iluminada solo por sus balizas", "L'intera rete di canyon, illuminata solo dai suoi fari"},
    {"track_zadudovazd_slogan", "A daring cut across the canyon's heart in the afternoon heat", "Un raccourci audacieux en plein canyon, dans la chaleur de l'apr\xE8s-midi", "Eine k\xFChne Abk\xFCrzung durchs Herz der Schlucht in der Nachmittagshitze", "Un atajo atrevido por el coraz\xF3n del ca\xF1\xF3n bajo el calor de la tarde", "Una scorciatoia audace nel cuore del canyon, nel caldo del pomeriggio"},
    {"track_reridaruvavizi_slogan", "The proving ground where every challenge begins", "Le terrain d'\xE9preuve o\xF9 commence chaque d\xE9" "fi", "Das Pr\xFC" "fgel\xE4nde, auf dem jede Herausforderung beginnt", "El campo de pruebas donde empieza cada desaf\xEDo", "Il campo di prova dove comincia ogni sfida"},
    {"track_reridaruvavizi2_slogan", "Gates to the left and right, quicker than you can think", "Des portes \xE0 gauche et \xE0 droite, plus vite que la pens\xE9" "e", "Tore links und rechts, schneller, als du denken kannst", "Puertas a izquierda y derecha, m\xE1s r\xE1pido de lo que puedes pensar", "Porte a sinistra e a destra, pi\xF9 veloci del pensiero"},
    {"track_reridaruvavizi3_slogan", "A corkscrew that winds ever tighter towards the line", "Un tire-bouchon qui se resserre jusqu'\xE0 la ligne", "Ein Korkenzieher, der sich bis zur Ziellinie immer enger windet", "Un sacacorchos que se cierra cada vez m\xE1s hasta la meta", "Un cavatappi che si stringe sempre di pi\xF9 fino al traguardo"},
    {"track_reridaruvavizi4_slogan", "Walls on both sides and rivals on your tail", "Des murs de chaque c\xF4t\xE9 et des rivaux sur vos talons", "Mauern zu beiden Seiten und Gegner im Nacken", "Muros a ambos lados y rivales pis\xE1ndote los talones", "Muri su entrambi i lati e rivali alle calcagna"},
    {"track_reridaruvavizi5_slogan", "A plunge from the top of the ridge to the valley floor", "Une plong\xE9" "e du haut de la cr\xEAte jusqu'au fond de la vall\xE9" "e", "Ein Sturz vom Kamm bis hinab auf den Talboden", "Una ca\xED" "da desde lo alto de la cresta hasta el fondo del valle", "Un tuffo dalla cima della cresta fino al fondo della valle"},
    {"track_reridaruvavizi6_slogan", "Blind turn after blind turn: learn it or lose", "Virage aveugle apr\xE8s virage aveugle : apprenez-le ou perdez", "Eine blinde Kurve nach der anderen: Lerne sie oder verliere", "Curva ciega tras curva ciega: apr\xE9ndetelo o pierde", "Curva cieca dopo curva cieca: imparalo o perdi"},
    {"track_reridaruvavizi7_slogan", "Crests that throw the blade into the air", "Des bosses qui projettent la lame dans les airs", "Kuppen, die die Klinge in die Luft werfen", "Cambios de rasante que lanzan la hoja por los aires", "Dossi che lanciano la lama in aria"},
    {"track_reridaruvavizi8_slogan", "The last and hardest trial, high above the clouds", "La derni\xE8re \xE9preuve, la plus dure, bien au-dessus des nuages", "Die letzte und schwerste Pr\xFC" "fung, hoch \xFC" "ber den Wolken", "La \xFAltima y m\xE1s dura de las pruebas, muy por encima de las nubes", "L'ultima e pi\xF9 dura delle prove, alta sopra le nuvole"},
    {"track_oval_slogan", "The practice oval, where every pilot drives a first lap", "L'anneau d'entra\xEEnement, o\xF9 chaque pilote fait son premier tour", "Das \xDC" "bungsoval, auf dem jeder Pilot seine erste Runde f\xE4hrt", "El \xF3valo de entrenamiento, donde cada piloto da su primera vuelta", "L'ovale di allenamento, dove ogni pilota fa il primo giro"},
    {"track_ridgeway_slogan", "A practice run along the ridge, climbs and all", "Un parcours d'entra\xEEnement sur la cr\xEAte, mont\xE9" "es comprises", "Eine \xDC" "bungsstrecke \xFC" "ber den Kamm, mit allen Steigungen", "Un recorrido de pr\xE1" "ctica por la cresta, con todas sus subidas", "Un percorso di prova lungo la cresta, salite comprese"},
    {"track_strip_slogan", "One straight stretch of road for testing top speed", "Une seule ligne droite pour tester la vitesse de pointe", "Eine einzige Gerade, um die H\xF6" "chstgeschwindigkeit zu testen", "Una \xFAnica recta para probar la velocidad punta", "Un solo rettilineo per provare la velocit\xE0 massima"},
};

}  // namespace

// Passes on 84 rows for each language: 12 pilots, 12 blades, 30 track names and 30 track slogans.
// The slogans hold commas of their own although the files are named ".csv"; key and text travel as
// separate arguments down to AppendLocalisedTextLine, so the tables carry plain wording and no
// marks of the file's format. False means that at least one of the rows was refused, while the
// others may already be in out.
bool AppendNamesText(std::string& out, const std::string& language)
{
    // The twelve rows match kPilots entry for entry and in the same order: "zizor" there gives
    // "player_zizor" and "player_short_zizor", and "player_zizor_slogan" comes from here. A
    // misspelt key is not noticed by the code, since any key is simply passed on. This call sets
    // ok, so it needs no earlier result to be joined to it.
    bool ok = AppendTextLines(out, language, kPilotLines);
    // The call stands to the left of "&&" so that it runs whatever the pilots' rows gave; the
    // other way round, one bad pilot line would drop the blades from the run and leave their own
    // bad lines unreported. The blades have slogans in this file but no names, so there is no
    // second table to keep in step with them.
    ok = AppendTextLines(out, language, kBladeLines) && ok;
    // Names such as "Oval" are spelt out in all five columns though they do not change; leaving
    // German, Spanish and Italian out would give the same result, because TextInLanguage replaces
    // null by the English text. The variants do need each column: the key "track_oval" reads alike
    // everywhere, while "track_dud-azuc" is "Dud-Azu Grand Loop" in English and "Gran Bucle de
    // Dud-Azu" in Spanish.
    ok = AppendTextLines(out, language, kTrackNames) && ok;
    // The last table is appended inside the return expression, before ok is looked at, so its rows
    // are tried even when an earlier table failed. The result is true only if all four calls were.
    // A table added later should follow the same form, with its call in front of "&& ok";
    // assigning its result to ok without that would wipe out an earlier failure, and WriteLanguage
    // would then write a file lacking the refused line.
    return AppendTextLines(out, language, kTrackLines) && ok;
}
