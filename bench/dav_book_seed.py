#!/usr/bin/python3
"""Fills an address book of a DAV peer with cards as phones and mail programs write them:
names in several scripts, e-mail, phones, a firm, and a JPEG-sized photo on every card.

    dav_book_seed.py URL USER PASSWORD BOOK_PATH COUNT [PHOTO_BYTES [FOLDER]]

Makes the book (MKCOL, extended) when it is missing, then PUTs COUNT cards over one
kept-alive connection; or, given FOLDER (the book's folder in the server's own storage),
writes them there as files, committed when the folder is a git work tree (Xandikos), as
thousands of PUTs take minutes. Prints the bytes of card data."""
import base64, http.client, os, random, subprocess, sys, urllib.parse

url, user, password, book, count = sys.argv[1:6]
count = int(count)
photo_bytes = int(sys.argv[6]) if len(sys.argv) > 6 else 12000
folder = sys.argv[7] if len(sys.argv) > 7 else None
parts = urllib.parse.urlsplit(url)
auth = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()
conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=120)

def send(method, path, body=b"", headers=None):
    h = {"Authorization": auth}
    h.update(headers or {})
    conn.request(method, path, body=body, headers=h)
    r = conn.getresponse()
    r.read()
    return r.status

if not book.endswith("/"):
    book += "/"
mkcol = ('<D:mkcol xmlns:D="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><D:set><D:prop>'
         '<D:resourcetype><D:collection/><CR:addressbook/></D:resourcetype>'
         '<D:displayname>Veľký adresár</D:displayname></D:prop></D:set></D:mkcol>').encode()
status = send("MKCOL", book, mkcol, {"Content-Type": "application/xml; charset=utf-8"})
if status not in (201, 405):
    sys.exit(f"MKCOL {book}: {status}")

given = ["Mária", "Ján", "Zuzana", "Peter", "Ľubomír", "Katarína", "Jiří", "Анна", "Γιώργος", "Søren", "Zoë", "李"]
family = ["Nováková", "Kováč", "Horváth", "Šimková", "Dvořák", "Иванова", "Παπαδόπουλος", "Østergaard", "Wang"]
rnd = random.Random(71)
sent = 0
for i in range(count):
    photo = base64.b64encode(os.urandom(photo_bytes)).decode()
    folded = "PHOTO;ENCODING=b;TYPE=JPEG:" + photo
    lines = [folded[:75]] + [" " + folded[k:k + 74] for k in range(75, len(folded), 74)]
    g, f = rnd.choice(given), rnd.choice(family)
    card = "\r\n".join([
        "BEGIN:VCARD", "VERSION:3.0", f"UID:velka-{i}", f"FN:{g} {f} {i}", f"N:{f};{g};;;",
        f"EMAIL;TYPE=INTERNET,pref:{'kontakt'}{i}@firma{i % 97}.example",
        f"TEL;TYPE=CELL:+421 900 {i:06d}", f"ORG:Firma {i % 97} s.r.o.;Predaj", *lines, "END:VCARD", ""])
    data = card.encode()
    if folder:
        with open(os.path.join(folder, f"{i}.vcf"), "wb") as out:
            out.write(data)
    else:
        status = send("PUT", f"{book}{i}.vcf", data, {"Content-Type": "text/vcard; charset=utf-8"})
        if status not in (201, 204):
            sys.exit(f"PUT {i}: {status}")
    sent += len(data)
if folder and os.path.isdir(os.path.join(folder, ".git")):
    git = ["git", "-C", folder, "-c", "user.name=seed", "-c", "user.email=seed@example.invalid"]
    subprocess.run(git + ["add", "-A"], check=True)
    subprocess.run(git + ["commit", "-q", "-m", "seed"], check=True)
print(sent)
