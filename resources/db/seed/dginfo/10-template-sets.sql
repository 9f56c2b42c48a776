-- The template set that ships: its working papers lie in the folder named by
-- MBPATH under the add-in folder. 编制者 ships empty: the header dialogs add
-- the names the auditors type.
INSERT INTO mb (mbid, MBNAME, MBPATH) VALUES ('001', '企业会计准则', '底稿模板\企业会计准则');
