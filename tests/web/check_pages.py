"""Reads every web copy in a folder as a browser would and fails on anything a page must
not be: a parse error of the HTML standard (html5lib in strict mode), a byte that is no
UTF-8, a CR, a script, an outside resource, or a Content-Security-Policy that lets more
in than the page's own style, whose SHA-256 it must name.

    python3 check_pages.py FOLDER
"""
import base64
import hashlib
import pathlib
import re
import sys

import html5lib

FORBIDDEN_ELEMENTS = {"script", "link", "img", "iframe", "object", "embed", "audio", "video",
                      "source", "base", "form", "svg", "math", "noscript", "template"}
FORBIDDEN_ATTRIBUTES = re.compile(r"^(src|href|style|srcset|action|on.*)$")
EXPECTED_POLICY = {"default-src": ["'none'"], "base-uri": ["'none'"], "form-action": ["'none'"]}


def policy_of(content):
    directives = {}
    for part in content.split(";"):
        words = part.split()
        if words:
            directives[words[0]] = words[1:]
    return directives


def problems_of(path):
    data = path.read_bytes()
    try:
        text = data.decode("utf-8", errors="strict")
    except UnicodeDecodeError as error:
        return [f"not UTF-8: {error}"]
    problems = []
    if "\r" in text:
        problems.append("holds a CR: its lines end in LF alone")
    if not text.startswith("<!DOCTYPE html>\n"):
        problems.append("does not begin with <!DOCTYPE html>")
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        document = parser.parse(text)
    except html5lib.html5parser.ParseError as error:
        return problems + [f"parse error: {error} (line, column {parser.errors[-1][0]})"]

    if not document.get("lang"):
        problems.append("<html> has no lang")
    head = document.find("head")
    first = head[0] if len(head) else None
    if first is None or first.tag != "meta" or first.get("charset", "").lower() != "utf-8":
        problems.append('<meta charset="utf-8"> is not the first element of <head>')
    if head.find("meta[@name='viewport']") is None:
        problems.append("no viewport <meta>")
    for element in document.iter():
        if element.tag in FORBIDDEN_ELEMENTS:
            problems.append(f"holds a <{element.tag}>")
        for name in element.keys():
            if FORBIDDEN_ATTRIBUTES.match(name):
                problems.append(f"<{element.tag}> has the attribute {name}")

    styles = document.findall(".//style")
    policies = document.findall(".//meta[@http-equiv='Content-Security-Policy']")
    if len(styles) != 1 or len(policies) != 1:
        return problems + ["not one <style> and one Content-Security-Policy"]
    style_hash = base64.b64encode(hashlib.sha256(styles[0].text.encode()).digest()).decode()
    expected = dict(EXPECTED_POLICY, **{"style-src": [f"'sha256-{style_hash}'"]})
    policy = policy_of(policies[0].get("content"))
    if policy != expected:
        problems.append(f"Content-Security-Policy {policy}, not {expected}")

    if not (document.findtext(".//title") or "").strip():
        problems.append("no title")
    if len(document.findall(".//pre")) != 1:
        problems.append("not one <pre>")
    if len(document.findall(".//table/tbody/tr")) != 24:
        problems.append("no table of 24 hours")
    days = [t.get("datetime") for t in document.findall(".//time")]
    if not days or not all(re.fullmatch(r"(\d{4,}-)?\d\d-\d\d", day or "") for day in days):
        problems.append(f"no <time> with a date: {days}")
    return problems


def main(folder):
    pages = sorted(pathlib.Path(folder).glob("*.html"))
    if not pages:
        print(f"no page in {folder}")
        return 1
    failed = 0
    for page in pages:
        for problem in problems_of(page):
            print(f"{page.name}: {problem}")
            failed = 1
    print(f"{len(pages)} pages read, {'some' if failed else 'none'} with a problem")
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
